/*
 * Reads an OpenDocument text archive, finds its merge fields, hands them out as values to be
 * filled and writes the filled values back in place. It can also build a template from paragraphs
 * and save the result again as an archive, as plain text, as PDF or as a first-page PNG. Each
 * merge field is a text:text-input element whose description starts with kFieldPrefix and encodes
 * the inserted item; the archive's entries stay in memory as raw bytes while content.xml lives as
 * a parsed libxml2 tree. Callers load a document first, then call GetValuesNeeded, then
 * MergeValues on the same unchanged document, because values are matched to fields only by their
 * position.
 */
#include "mailmerge/VEXA.MailMerge.ODT.h"

#if ZOR_MAILMERGE_PDF
#include "printing/VEXA.Printing.h"
#endif

#include "VEXAShared/RTL/Platform.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace VEXA::MailMerge::ODT {

using namespace Include;
#if ZOR_MAILMERGE_PDF
namespace P = VEXA::Printing;
#endif

namespace {

// Only text-input elements whose description starts with this are merge fields; other input fields
// in the document are left alone.
constexpr const char* kFieldPrefix = "zormm?";
constexpr const char* NsOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr const char* NsText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr const char* NsDraw = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
constexpr const char* NsSvg = "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0";
constexpr const char* NsXlink = "http://www.w3.org/1999/xlink";
constexpr const char* NsManifest = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";

// Every failure of this module surfaces as EVEXAMailMergeODTError carrying this prefix, so IsODT
// can catch exactly that type.
[[noreturn]] void Fail(const std::string& What) {
  throw EVEXAMailMergeODTError("Mail merge document: " + What);
}

// ---- Percent encoding of field descriptions -----------------------------------------------------------

std::string PercentEncode(std::string_view S) {
  static const char* Hex = "0123456789ABCDEF";
  std::string Out;
  for (unsigned char C : S) {
    if (std::isalnum(C) || C == '-' || C == '_' || C == '.') {
      Out += static_cast<char>(C);
    } else {
      Out += '%';
      Out += Hex[C >> 4];
      Out += Hex[C & 15];
    }
  }
  return Out;
}

// Returns false on a '%' with fewer than two characters after it or on a non-hex digit; Out then
// holds a partial result. Both upper and lower case hex digits are accepted.
bool PercentDecode(std::string_view S, std::string& Out) {
  Out.clear();
  for (size_t I = 0; I < S.size(); ++I) {
    if (S[I] != '%') {
      Out += S[I];
      continue;
    }
    if (I + 2 >= S.size()) return false;
    auto HexVal = [](char C) {
      if (C >= '0' && C <= '9') return C - '0';
      if (C >= 'A' && C <= 'F') return C - 'A' + 10;
      if (C >= 'a' && C <= 'f') return C - 'a' + 10;
      return -1;
    };
    int Hi = HexVal(S[I + 1]), Lo = HexVal(S[I + 2]);
    if (Hi < 0 || Lo < 0) return false;
    Out += static_cast<char>(Hi * 16 + Lo);
    I += 2;
  }
  return true;
}

bool ParseInt(const std::string& S, int& Value) {
  return SysUtils::TryStrToInt(S, Value);
}

// ---- ZIP in memory -----------------------------------------------------------------------------------------

struct TPart {
  std::string Name;
  std::string Bytes;
};

// Returns every file entry of the archive, folders skipped, in archive order. Bytes must stay
// alive for the whole call because the source buffer references it without copying.
std::vector<TPart> ReadZip(std::string_view Bytes) {
  zip_error_t Error;
  zip_error_init(&Error);
  zip_source_t* Source = zip_source_buffer_create(Bytes.data(), Bytes.size(), 0, &Error);
  if (Source == nullptr) Fail("cannot read the archive");
  zip_t* Archive = zip_open_from_source(Source, ZIP_RDONLY, &Error);
  if (Archive == nullptr) {
    // When opening fails the source is still ours to free; after a successful open the archive
    // owns it and zip_discard frees both.
    zip_source_free(Source);
    zip_error_fini(&Error);
    Fail("not an OpenDocument archive");
  }
  std::vector<TPart> Parts;
  size_t Total = 0;
  zip_int64_t N = zip_get_num_entries(Archive, 0);
  try {
    for (zip_int64_t I = 0; I < N; ++I) {
      zip_stat_t St;
      if (zip_stat_index(Archive, I, 0, &St) != 0 || St.name == nullptr) Fail("unreadable archive entry");
      // MaxPartSize caps each entry and the running total of all entries, so a small archive that
      // inflates to huge entries is rejected before anything is read.
      if ((St.valid & ZIP_STAT_SIZE) == 0 || St.size > MaxPartSize || Total + St.size > MaxPartSize)
        Fail("archive too large");
      std::string Name = St.name;
      if (!Name.empty() && Name.back() == '/') continue;  // folder entries
      zip_file_t* F = zip_fopen_index(Archive, I, 0);
      if (F == nullptr) Fail("cannot open archive entry " + Name);
      std::string Data(static_cast<size_t>(St.size), '\0');
      // zip_fread is skipped for empty entries; a short read counts as damage.
      zip_int64_t Got = Data.empty() ? 0 : zip_fread(F, Data.data(), Data.size());
      zip_fclose(F);
      if (Got < 0 || static_cast<size_t>(Got) != Data.size()) Fail("damaged archive entry " + Name);
      Total += Data.size();
      Parts.push_back({std::move(Name), std::move(Data)});
    }
  } catch (...) {
    zip_discard(Archive);
    throw;
  }
  zip_discard(Archive);
  return Parts;
}

// Builds a new archive in memory and returns its bytes. The part buffers are referenced, not
// copied, so Parts must outlive zip_close.
std::string WriteZip(const std::vector<TPart>& Parts) {
  zip_error_t Error;
  zip_error_init(&Error);
  zip_source_t* Buffer = zip_source_buffer_create(nullptr, 0, 0, &Error);
  if (Buffer == nullptr) Fail("cannot create the archive");
  // Keeps the buffer source alive after zip_close, which would otherwise free it, so the written
  // bytes can be read back below.
  zip_source_keep(Buffer);
  zip_t* Archive = zip_open_from_source(Buffer, ZIP_TRUNCATE, &Error);
  if (Archive == nullptr) {
    zip_source_free(Buffer);
    Fail("cannot create the archive");
  }
  // The "mimetype" part comes first and uncompressed: that is how readers recognise the format.
  std::vector<const TPart*> Ordered;
  for (const TPart& Part : Parts)
    if (Part.Name == "mimetype") Ordered.push_back(&Part);
  for (const TPart& Part : Parts)
    if (Part.Name != "mimetype") Ordered.push_back(&Part);
  for (const TPart* Part : Ordered) {
    zip_source_t* S = zip_source_buffer(Archive, Part->Bytes.data(), Part->Bytes.size(), 0);
    zip_int64_t Index = S == nullptr ? -1 : zip_file_add(Archive, Part->Name.c_str(), S, ZIP_FL_ENC_UTF_8);
    if (Index < 0) {
      if (S != nullptr) zip_source_free(S);
      zip_discard(Archive);
      zip_source_free(Buffer);
      Fail("cannot add " + Part->Name + " to the archive");
    }
    // Deflates every entry except mimetype, which must stay stored.
    zip_set_file_compression(Archive, static_cast<zip_uint64_t>(Index),
                             Part->Name == "mimetype" ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  if (zip_close(Archive) != 0) {
    zip_discard(Archive);
    zip_source_free(Buffer);
    Fail("cannot write the archive");
  }
  std::string Out;
  // Reads the finished archive back out of the kept buffer; any failure here leaves Out empty,
  // which is turned into an error.
  if (zip_source_open(Buffer) == 0) {
    zip_source_seek(Buffer, 0, SEEK_END);
    zip_int64_t Size = zip_source_tell(Buffer);
    zip_source_seek(Buffer, 0, SEEK_SET);
    if (Size > 0) {
      Out.resize(static_cast<size_t>(Size));
      zip_int64_t Got = zip_source_read(Buffer, Out.data(), Out.size());
      if (Got != Size) Out.clear();
    }
    zip_source_close(Buffer);
  }
  zip_source_free(Buffer);
  if (Out.empty()) Fail("cannot write the archive");
  return Out;
}

// ---- XML -----------------------------------------------------------------------------------------------------

struct TXmlDocDeleter {
  void operator()(xmlDoc* D) const { xmlFreeDoc(D); }
};
using TXmlDocPtr = std::unique_ptr<xmlDoc, TXmlDocDeleter>;

// Parses one archive entry; the whole entry must fit in the int that xmlReadMemory takes.
// XML_PARSE_NONET keeps the parser from fetching anything over the network, and errors are
// silenced because failure is reported through Fail instead.
TXmlDocPtr ParseXml(const std::string& Bytes, const char* PartName) {
  if (Bytes.size() > static_cast<size_t>(INT32_MAX)) Fail(std::string(PartName) + " too large");
  xmlDoc* D = xmlReadMemory(Bytes.data(), static_cast<int>(Bytes.size()), PartName, nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (D == nullptr || xmlDocGetRootElement(D) == nullptr) {
    if (D != nullptr) xmlFreeDoc(D);
    Fail(std::string(PartName) + " is not well-formed XML");
  }
  return TXmlDocPtr(D);
}

// Serialises the tree as UTF-8; a failed dump yields an empty string.
std::string DumpXml(xmlDoc* D) {
  xmlChar* Mem = nullptr;
  int Size = 0;
  xmlDocDumpMemoryEnc(D, &Mem, &Size, "UTF-8");
  std::string Out(reinterpret_cast<const char*>(Mem), Mem != nullptr ? static_cast<size_t>(Size) : 0);
  xmlFree(Mem);
  return Out;
}

// Matches on the namespace URI, not the prefix, so documents that bind other prefixes to the ODF
// namespaces are still recognised.
bool Is(const xmlNode* N, const char* Ns, const char* Name) {
  return N != nullptr && N->type == XML_ELEMENT_NODE && N->ns != nullptr &&
         std::strcmp(reinterpret_cast<const char*>(N->name), Name) == 0 &&
         std::strcmp(reinterpret_cast<const char*>(N->ns->href), Ns) == 0;
}

std::string Attr(const xmlNode* N, const char* Ns, const char* Name) {
  xmlChar* V = xmlGetNsProp(N, reinterpret_cast<const xmlChar*>(Name), reinterpret_cast<const xmlChar*>(Ns));
  std::string Out = V != nullptr ? reinterpret_cast<const char*>(V) : "";
  xmlFree(V);
  return Out;
}

// Reuses the document's existing binding of Href or declares it on the root, so nodes created
// later get a namespace that serialises correctly.
xmlNs* NsOf(xmlDoc* D, const char* Href, const char* Prefix) {
  xmlNode* Root = xmlDocGetRootElement(D);
  xmlNs* Ns = xmlSearchNsByHref(D, Root, reinterpret_cast<const xmlChar*>(Href));
  if (Ns == nullptr)
    Ns = xmlNewNs(Root, reinterpret_cast<const xmlChar*>(Href), reinterpret_cast<const xmlChar*>(Prefix));
  return Ns;
}

const xmlChar* X(const char* S) {
  return reinterpret_cast<const xmlChar*>(S);
}

// The merge fields below N, in document order.
void CollectFields(xmlNode* N, std::vector<xmlNode*>& Fields) {
  // A matched field is not searched further, so fields nested inside a field are not collected
  // twice.
  for (xmlNode* C = N->children; C != nullptr; C = C->next) {
    if (C->type != XML_ELEMENT_NODE) continue;
    if (Is(C, NsText, "text-input") && Attr(C, NsText, "description").rfind(kFieldPrefix, 0) == 0) {
      Fields.push_back(C);
      continue;
    }
    CollectFields(C, Fields);
  }
}

// The office:text element under office:body, or nullptr when the document has none.
xmlNode* OfficeText(xmlDoc* D) {
  xmlNode* Root = xmlDocGetRootElement(D);
  for (xmlNode* Body = Root->children; Body != nullptr; Body = Body->next)
    if (Is(Body, NsOffice, "body"))
      for (xmlNode* T = Body->children; T != nullptr; T = T->next)
        if (Is(T, NsOffice, "text")) return T;
  return nullptr;
}

// Lengths of ODF attributes ("2.5cm", "1in", "40mm", "72pt") in points; 0 when unreadable.
double LengthToPoints(const std::string& S) {
  // Examples: "2.54cm" gives 72, "25.4mm" gives 72, "16px" gives 12. An unknown unit, a negative
  // or non-finite number, or trailing text after the unit gives 0, which callers treat as unset.
  char* End = nullptr;
  double V = std::strtod(S.c_str(), &End);
  if (End == S.c_str() || !std::isfinite(V) || V < 0) return 0;
  std::string Unit(End);
  if (Unit == "cm") return V * 72.0 / 2.54;
  if (Unit == "mm") return V * 72.0 / 25.4;
  if (Unit == "in") return V * 72.0;
  if (Unit == "pt") return V;
  if (Unit == "px") return V * 0.75;
  return 0;
}

bool IsPNG(std::string_view B) {
  return B.size() > 8 && B.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8);
}

}  // namespace

// ---- Field descriptions ------------------------------------------------------------------------------------

std::string EncodeFieldDescription(const TVEXAMailMergeInsertedItem& Item) {
  // Example: an item with ID "a b", type data, UniqueID 3 and GroupID 0 gives the prefix followed
  // by "id=a%20b&type=D&uid=3&gid=0"; options are added only when there are any, as their whole
  // text percent-encoded.
  std::string S = kFieldPrefix;
  S += "id=" + PercentEncode(Item.MailMergeItemID);
  S += "&type=";
  S += Item.MailMergeItemType == sitUser ? "U" : "D";
  S += "&uid=" + std::to_string(Item.UniqueID);
  S += "&gid=" + std::to_string(Item.GroupID);
  if (Item.Options.Count() > 0) S += "&opt=" + PercentEncode(Item.Options.Text());
  return S;
}

// Fills only the fields whose keys are present, so absent keys leave Item's current values.
// Returns true only when the last id seen is non-empty; a pair without '=', bad percent-encoding,
// an unknown type letter or a non-integer uid or gid rejects the whole description. An empty pair,
// as in "&&", also fails because it has no '='.
bool DecodeFieldDescription(std::string_view Text, TVEXAMailMergeInsertedItem& Item) {
  if (Text.rfind(kFieldPrefix, 0) != 0) return false;
  Text.remove_prefix(std::strlen(kFieldPrefix));
  bool HaveID = false;
  while (!Text.empty()) {
    size_t Amp = Text.find('&');
    std::string_view Pair = Text.substr(0, Amp);
    Text = Amp == std::string_view::npos ? std::string_view() : Text.substr(Amp + 1);
    size_t Eq = Pair.find('=');
    if (Eq == std::string_view::npos) return false;
    std::string Key(Pair.substr(0, Eq)), Value;
    if (!PercentDecode(Pair.substr(Eq + 1), Value)) return false;
    if (Key == "id") {
      Item.MailMergeItemID = Value;
      HaveID = !Value.empty();
    } else if (Key == "type") {
      if (Value != "U" && Value != "D") return false;
      Item.MailMergeItemType = Value == "U" ? sitUser : sitData;
    } else if (Key == "uid") {
      if (!ParseInt(Value, Item.UniqueID)) return false;
    } else if (Key == "gid") {
      if (!ParseInt(Value, Item.GroupID)) return false;
    } else if (Key == "opt") {
      Item.Options.SetText(Value);
    }  // keys of later versions are skipped
  }
  return HaveID;
}

// Unpacks the whole archive just to read its mimetype entry; an archive that cannot be read, or
// one without that entry, is simply not ODT.
bool IsODT(std::string_view Bytes) {
  try {
    for (const TPart& Part : ReadZip(Bytes))
      if (Part.Name == "mimetype") return Part.Bytes == ODTMimeType;
  } catch (const EVEXAMailMergeODTError&) {
  }
  return false;
}

// ---- Building templates -------------------------------------------------------------------------------------

namespace {

// Apostrophes are not escaped, which is enough because every attribute written here is
// double-quoted.
std::string XmlEscape(std::string_view S) {
  std::string Out;
  for (char C : S) {
    switch (C) {
      case '&': Out += "&amp;"; break;
      case '<': Out += "&lt;"; break;
      case '>': Out += "&gt;"; break;
      case '"': Out += "&quot;"; break;
      default: Out += C;
    }
  }
  return Out;
}

constexpr const char* kContentHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.2\">"
    "<office:automatic-styles/><office:body><office:text>";
constexpr const char* kContentTail = "</office:text></office:body></office:document-content>\n";

constexpr const char* kManifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
    "manifest:version=\"1.2\">"
    "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
    "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
    "</manifest:manifest>\n";

constexpr const char* kStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\">"
    "<office:styles><style:default-style style:family=\"paragraph\">"
    "<style:text-properties style:font-name=\"DejaVu Sans\" fo:font-size=\"11pt\"/></style:default-style>"
    "</office:styles></office:document-styles>\n";

}  // namespace

// A paragraph starting with "# " becomes a level-1 heading, and each "{{ID|opt|opt}}" becomes a
// field, "U:" before the ID marking a user item. Example: "Dear {{U:name|k=v}}" gives the text
// "Dear " and a user field with ID "name", option "k=v" and UniqueID 1. UniqueIDs count up across
// the whole document. The field shows "<Label>", where the label is taken from the last Labels
// entry with that ID, or is the ID itself. An unclosed "{{" is written as plain text.
std::string BuildODT(const std::vector<std::string>& Paragraphs, const std::vector<TODTBuildField>& Labels) {
  std::string Content = kContentHead;
  int NextUniqueID = 1;
  for (const std::string& Para : Paragraphs) {
    bool Heading = Para.rfind("# ", 0) == 0;
    std::string_view Rest = Heading ? std::string_view(Para).substr(2) : std::string_view(Para);
    Content += Heading ? "<text:h text:outline-level=\"1\">" : "<text:p>";
    while (!Rest.empty()) {
      size_t Open = Rest.find("{{");
      size_t Close = Open == std::string_view::npos ? Open : Rest.find("}}", Open);
      if (Close == std::string_view::npos) {
        Content += XmlEscape(Rest);
        break;
      }
      Content += XmlEscape(Rest.substr(0, Open));
      std::string FieldText(Rest.substr(Open + 2, Close - Open - 2));
      Rest.remove_prefix(Close + 2);
      TVEXAMailMergeInsertedItem Item;
      Classes::TStringList Parts;
      Parts.SetDelimiter('|');
      Parts.SetStrictDelimiter(true);
      Parts.SetDelimitedText(FieldText);
      std::string ID = Parts.Count() > 0 ? Parts[0] : std::string();
      if (ID.rfind("U:", 0) == 0) {
        Item.MailMergeItemType = sitUser;
        ID = ID.substr(2);
      }
      Item.MailMergeItemID = ID;
      // UniqueIDs start at 1 and never repeat within one built document.
      Item.UniqueID = NextUniqueID++;
      for (int I = 1; I < Parts.Count(); ++I) Item.Options.Add(Parts[I]);
      std::string Label = ID;
      for (const TODTBuildField& L : Labels)
        if (L.ItemID == ID) Label = L.Label;
      Content += "<text:text-input text:description=\"" + XmlEscape(EncodeFieldDescription(Item)) + "\">" +
                 XmlEscape("<" + Label + ">") + "</text:text-input>";
    }
    Content += Heading ? "</text:h>" : "</text:p>";
  }
  Content += kContentTail;
  return WriteZip({{"mimetype", ODTMimeType},
                   {"content.xml", Content},
                   {"styles.xml", kStyles},
                   {"META-INF/manifest.xml", kManifest}});
}

// ---- The document ---------------------------------------------------------------------------------------------

struct TVEXAMailMergeODTDocument::TImpl {
  // Every archive entry as read. The content.xml bytes here go stale once the tree below changes;
  // SaveToBytes replaces them with a fresh dump.
  std::vector<TPart> Parts;
  TXmlDocPtr Content;
  // Numbers the pictures added by merging so that each gets its own entry name.
  int NextPicture = 1;

  TPart* FindPart(const std::string& Name) {
    for (TPart& P : Parts)
      if (P.Name == Name) return &P;
    return nullptr;
  }

  // Recomputed on each call, so positions refer to the tree as it is at that moment.
  std::vector<xmlNode*> Fields() const {
    std::vector<xmlNode*> Out;
    if (xmlNode* T = OfficeText(Content.get())) CollectFields(T, Out);
    return Out;
  }

  // Replaces Field by the nodes of a text value: line breaks, tabs and runs of spaces as ODF writes them.
  void ReplaceByText(xmlNode* Field, const std::string& Text) {
    xmlDoc* D = Content.get();
    xmlNs* TextNs = NsOf(D, NsText, "text");
    std::string Run;
    auto FlushRun = [&] {
      if (Run.empty()) return;
      xmlAddPrevSibling(Field, xmlNewDocTextLen(D, X(Run.c_str()), static_cast<int>(Run.size())));
      Run.clear();
    };
    for (size_t I = 0; I < Text.size(); ++I) {
      char C = Text[I];
      if (C == '\r') continue;
      if (C == '\n') {
        FlushRun();
        xmlAddPrevSibling(Field, xmlNewDocNode(D, TextNs, X("line-break"), nullptr));
      } else if (C == '\t') {
        FlushRun();
        xmlAddPrevSibling(Field, xmlNewDocNode(D, TextNs, X("tab"), nullptr));
      } else if (C == ' ' && I + 1 < Text.size() && Text[I + 1] == ' ') {
        size_t N = 1;
        while (I + N < Text.size() && Text[I + N] == ' ') ++N;
        Run += ' ';
        FlushRun();
        xmlNode* S = xmlNewDocNode(D, TextNs, X("s"), nullptr);
        xmlNewNsProp(S, TextNs, X("c"), X(std::to_string(N - 1).c_str()));
        xmlAddPrevSibling(Field, S);
        I += N - 1;
      } else {
        Run += C;
      }
    }
    FlushRun();
    xmlUnlinkNode(Field);
    xmlFreeNode(Field);
  }

  void ReplaceByImage(xmlNode* Field, const std::string& Bytes) {
    // An empty image removes the field and inserts nothing in its place.
    if (Bytes.empty()) return ReplaceByText(Field, "");
    xmlDoc* D = Content.get();
    bool Png = IsPNG(Bytes);
    std::string Name = "Pictures/mergedimage" + std::to_string(NextPicture++) + (Png ? ".png" : ".jpg");
    // The picture is stored as a new archive entry and listed in the manifest, otherwise readers
    // may refuse the archive or drop the image.
    Parts.push_back({Name, Bytes});
    AddManifestEntry(Name, Png ? "image/png" : "image/jpeg");
    // Signatures print about 6 cm wide, keeping the picture's proportions when it is a PNG.
    double W = 170, H = 57;
#if ZOR_MAILMERGE_PDF
    if (Png) {
      try {
        auto Img = P::TImage::FromPNGBytes(Bytes);
        if (Img && Img->PixelWidth() > 0) H = W * Img->PixelHeight() / Img->PixelWidth();
      } catch (const SysUtils::Exception&) {
        // kept as stored; drawing leaves a picture it cannot decode out
      }
    }
#endif
    xmlNs* DrawNs = NsOf(D, NsDraw, "draw");
    xmlNs* SvgNs = NsOf(D, NsSvg, "svg");
    xmlNs* TextNs = NsOf(D, NsText, "text");
    xmlNs* XlinkNs = NsOf(D, NsXlink, "xlink");
    xmlNode* Frame = xmlNewDocNode(D, DrawNs, X("frame"), nullptr);
    // Anchored as a character, so the frame flows in the line where the field stood.
    xmlNewNsProp(Frame, TextNs, X("anchor-type"), X("as-char"));
    xmlNewNsProp(Frame, SvgNs, X("width"), X((SysUtils::FloatToStr(W) + "pt").c_str()));
    xmlNewNsProp(Frame, SvgNs, X("height"), X((SysUtils::FloatToStr(std::round(H)) + "pt").c_str()));
    xmlNode* Image = xmlNewChild(Frame, DrawNs, X("image"), nullptr);
    xmlNewNsProp(Image, XlinkNs, X("href"), X(Name.c_str()));
    xmlNewNsProp(Image, XlinkNs, X("type"), X("simple"));
    xmlAddPrevSibling(Field, Frame);
    xmlUnlinkNode(Field);
    xmlFreeNode(Field);
  }

  // Parses the manifest again on each call and stores it back as bytes; when there is no manifest,
  // or it lacks the manifest namespace, no entry is added.
  void AddManifestEntry(const std::string& Name, const char* MediaType) {
    TPart* Manifest = FindPart("META-INF/manifest.xml");
    if (Manifest == nullptr) return;
    TXmlDocPtr M = ParseXml(Manifest->Bytes, "manifest.xml");
    xmlNode* Root = xmlDocGetRootElement(M.get());
    xmlNs* Ns = xmlSearchNsByHref(M.get(), Root, X(NsManifest));
    if (Ns == nullptr) return;
    xmlNode* Entry = xmlNewChild(Root, Ns, X("file-entry"), nullptr);
    xmlNewNsProp(Entry, Ns, X("full-path"), X(Name.c_str()));
    xmlNewNsProp(Entry, Ns, X("media-type"), X(MediaType));
    Manifest->Bytes = DumpXml(M.get());
  }
};

TVEXAMailMergeODTDocument::TVEXAMailMergeODTDocument() : FImpl(std::make_unique<TImpl>()) {}
TVEXAMailMergeODTDocument::~TVEXAMailMergeODTDocument() = default;

// Only IVEXAMailMergeSupport is answered here; every other interface ID goes to the base class.
void* TVEXAMailMergeODTDocument::GetInterface(const Interfaces::TGUID& IID) {
  if (IID == IVEXAMailMergeSupport::IID) return static_cast<IVEXAMailMergeSupport*>(this);
  return TInterfacedObject::GetInterface(IID);
}

// Builds the new state in a separate TImpl and installs it only after every check has passed, so a
// failed load keeps the previously loaded document.
void TVEXAMailMergeODTDocument::LoadFromBytes(std::string_view Bytes) {
  if (Bytes.size() > MaxPartSize) Fail("document too large");
  auto Impl = std::make_unique<TImpl>();
  Impl->Parts = ReadZip(Bytes);
  TPart* Mime = Impl->FindPart("mimetype");
  if (Mime == nullptr || Mime->Bytes != ODTMimeType) Fail("not an OpenDocument text");
  TPart* Content = Impl->FindPart("content.xml");
  if (Content == nullptr) Fail("content.xml is missing");
  Impl->Content = ParseXml(Content->Bytes, "content.xml");
  // An archive without office:body/office:text is rejected here, so later code may assume
  // OfficeText finds it.
  if (OfficeText(Impl->Content.get()) == nullptr) Fail("content.xml holds no text");
  FImpl = std::move(Impl);
}

std::string TVEXAMailMergeODTDocument::SaveToBytes() const {
  if (!FImpl->Content) Fail("no document loaded");
  // Works on a copy of the parts so that the method stays const; only content.xml is replaced, by
  // the current tree.
  std::vector<TPart> Parts = FImpl->Parts;
  for (TPart& P : Parts)
    if (P.Name == "content.xml") P.Bytes = DumpXml(FImpl->Content.get());
  return WriteZip(Parts);
}

// Deep-copies each offered item into FOffered because the caller's list keeps ownership of its own
// items. Calling this again appends and does not replace.
void TVEXAMailMergeODTDocument::AddMMItems(const TVEXAMailMergeItemList& Items) {
  for (const TVEXAMailMergeItem* Item : Items) {
    auto Copy = std::make_unique<TVEXAMailMergeItem>();
    Copy->MailMergeItemID = Item->MailMergeItemID;
    Copy->MailMergeItemType = Item->MailMergeItemType;
    Copy->MailMergeItemName = Item->MailMergeItemName;
    Copy->GroupName = Item->GroupName;
    Copy->MailMergeItemOptionsUIID = Item->MailMergeItemOptionsUIID;
    Copy->Options.Assign(Item->Options);
    FOffered.Add(Copy.release());
  }
}

int TVEXAMailMergeODTDocument::FieldCount() const {
  return FImpl->Content ? static_cast<int>(FImpl->Fields().size()) : 0;
}

// TmpRefID is the field's position among all fields, including those skipped. Example: fields
// [valid, undecodable, valid] give two values with TmpRefID 0 and 2, which is what MergeValues
// matches against.
void TVEXAMailMergeODTDocument::GetValuesNeeded(TVEXAMailMergeValueList& Values) {
  if (!FImpl->Content) Fail("no document loaded");
  int Ref = 0;
  for (xmlNode* Field : FImpl->Fields()) {
    auto Value = std::make_unique<TVEXAMailMergeValue>();
    // A field whose description does not decode stays in the document untouched.
    if (!DecodeFieldDescription(Attr(Field, NsText, "description"), *Value)) {
      ++Ref;
      continue;
    }
    Value->TmpRefID = Ref++;
    Values.Add(Value.release());
  }
}

// Fields are collected once before any replacement, so removing one field does not shift the
// positions of the others. When two values share a TmpRefID, emplace keeps the first, and a field
// without a value stays in the document as it is.
void TVEXAMailMergeODTDocument::MergeValues(const TVEXAMailMergeValueList& Values) {
  if (!FImpl->Content) Fail("no document loaded");
  std::vector<xmlNode*> Fields = FImpl->Fields();
  std::map<int, const TVEXAMailMergeValue*> ByRef;
  for (const TVEXAMailMergeValue* V : Values) ByRef.emplace(V->TmpRefID, V);
  for (size_t I = 0; I < Fields.size(); ++I) {
    auto It = ByRef.find(static_cast<int>(I));
    if (It == ByRef.end()) continue;
    const TVEXAMailMergeValue& V = *It->second;
    switch (V.ValueType) {
      case vtText: FImpl->ReplaceByText(Fields[I], V.StrValue); break;
      // The stream bytes of a vtRVF value are inserted as text, unconverted.
      case vtRVF: FImpl->ReplaceByText(Fields[I], std::string(V.GetStream().View())); break;
      case vtJPG: FImpl->ReplaceByImage(Fields[I], std::string(V.GetStream().View())); break;
    }
  }
}

// ---- Drawing ------------------------------------------------------------------------------------------------------

namespace {

// A paragraph's content as the renderer places it: runs of text and pictures.
struct TFlowItem {
  bool IsImage = false;
  bool Heading = false;
  std::string Text;
  std::string ImageName;
  double ImageW = 0, ImageH = 0;
};

// Flattens a paragraph into Text, cutting it into a new text item whenever a picture appears so
// that order is kept. text:s adds c spaces clamped to 1..200, a tab prints as four spaces, and
// other elements such as spans are recursed into for their text.
void CollectInline(const xmlNode* N, std::string& Text, std::vector<TFlowItem>& Items, bool Heading) {
  for (const xmlNode* C = N->children; C != nullptr; C = C->next) {
    if (C->type == XML_TEXT_NODE || C->type == XML_CDATA_SECTION_NODE) {
      // Inside a paragraph, XML white space collapses to single spaces as ODF readers show it.
      for (const xmlChar* P = C->content; P != nullptr && *P; ++P) {
        char Ch = static_cast<char>(*P);
        if (Ch == '\n' || Ch == '\r' || Ch == '\t') Ch = ' ';
        if (Ch == ' ' && !Text.empty() && Text.back() == ' ') continue;
        Text += Ch;
      }
      continue;
    }
    if (C->type != XML_ELEMENT_NODE) continue;
    if (Is(C, NsText, "s")) {
      int N = 1;
      SysUtils::TryStrToInt(Attr(C, NsText, "c"), N);
      Text.append(static_cast<size_t>(std::clamp(N, 1, 200)), ' ');
    } else if (Is(C, NsText, "tab")) {
      Text += "    ";
    } else if (Is(C, NsText, "line-break")) {
      Text += '\n';
    } else if (Is(C, NsText, "note") || Is(C, NsOffice, "annotation") || Is(C, NsText, "bookmark")) {
      // not printed
    } else if (Is(C, NsDraw, "frame")) {
      for (const xmlNode* I = C->children; I != nullptr; I = I->next) {
        if (!Is(I, NsDraw, "image")) continue;
        // Pending text is pushed before the picture; std::exchange empties Text for what follows
        // the picture.
        if (!Text.empty()) Items.push_back({false, Heading, std::exchange(Text, ""), "", 0, 0});
        TFlowItem Img;
        Img.IsImage = true;
        Img.ImageName = Attr(I, NsXlink, "href");
        Img.ImageW = LengthToPoints(Attr(C, NsSvg, "width"));
        Img.ImageH = LengthToPoints(Attr(C, NsSvg, "height"));
        Items.push_back(std::move(Img));
        // Only the first draw:image of a frame is used; its size comes from the frame's svg:width
        // and svg:height.
        break;
      }
    } else {
      CollectInline(C, Text, Items, Heading);  // spans, links, fields: their text
    }
  }
}

void CollectBlocks(const xmlNode* N, std::vector<TFlowItem>& Items) {
  for (const xmlNode* C = N->children; C != nullptr; C = C->next) {
    if (C->type != XML_ELEMENT_NODE) continue;
    bool Heading = Is(C, NsText, "h");
    if (Heading || Is(C, NsText, "p")) {
      std::string Text;
      size_t Before = Items.size();
      CollectInline(C, Text, Items, Heading);
      // An empty paragraph still yields an empty item so that it takes vertical space, but a
      // paragraph that held only pictures adds no extra item.
      if (!Text.empty() || Items.size() == Before) Items.push_back({false, Heading, Text, "", 0, 0});
    } else if (Is(C, NsText, "tracked-changes") || Is(C, NsText, "sequence-decls") ||
               Is(C, NsOffice, "forms")) {
      // not printed
    } else {
      // Any other element, such as a list, section or table, is walked for the paragraphs inside
      // it.
      CollectBlocks(C, Items);  // lists, sections, tables: their paragraphs in reading order
    }
  }
}

}  // namespace

// One line per text item, pictures left out; an empty document gives an empty string.
std::string TVEXAMailMergeODTDocument::PlainText() const {
  if (!FImpl->Content) return "";
  std::vector<TFlowItem> Items;
  CollectBlocks(OfficeText(FImpl->Content.get()), Items);
  std::string Out;
  for (const TFlowItem& I : Items)
    if (!I.IsImage) Out += I.Text + "\n";
  return Out;
}

#if ZOR_MAILMERGE_PDF
// Lays items top to bottom on letter pages with one-inch (72 pt) margins and 6 pt after each item.
// Text is 11 pt, or 14 pt bold for headings. At least one page is always returned, even for an
// empty document.
std::vector<std::unique_ptr<P::TPage>> TVEXAMailMergeODTDocument::RenderPages() const {
  if (!FImpl->Content) Fail("no document loaded");
  constexpr double Margin = 72, SpaceAfter = 6;
  const double Width = P::LetterWidth - 2 * Margin, Bottom = P::LetterHeight - Margin;
  std::vector<TFlowItem> Items;
  CollectBlocks(OfficeText(FImpl->Content.get()), Items);
  std::vector<std::unique_ptr<P::TPage>> Pages;
  Pages.push_back(std::make_unique<P::TPage>());
  double Y = Margin;
  auto Place = [&](double Height) {
    // Starts a new page only when the item does not fit and the current page already holds
    // something, so an item taller than the page is placed once instead of pushing out blank pages
    // without end.
    if (Y + Height > Bottom && Y > Margin) {
      Pages.push_back(std::make_unique<P::TPage>());
      Y = Margin;
    }
  };
  for (const TFlowItem& Item : Items) {
    if (Item.IsImage) {
      TPart* Part = FImpl->FindPart(Item.ImageName);
      // Only PNG pictures are drawn; others are skipped.
      if (Part == nullptr || !IsPNG(Part->Bytes)) continue;
      P::TImagePtr Img;
      try {
        Img = P::TImage::FromPNGBytes(Part->Bytes);
      } catch (const SysUtils::Exception&) {
        continue;  // a damaged picture is left out, the letter still prints
      }
      if (!Img || Img->PixelWidth() <= 0 || Img->PixelHeight() <= 0) continue;
      // Without a frame size, pixels are taken at 0.75 pt each. Example: 800 px wide gives 600 pt;
      // if that exceeds Width, W becomes Width and H shrinks by the same factor. H is then capped
      // at one page's printable height.
      double W = Item.ImageW > 0 ? Item.ImageW : Img->PixelWidth() * 0.75;
      double H = Item.ImageH > 0 ? Item.ImageH : W * Img->PixelHeight() / Img->PixelWidth();
      if (W > Width) {
        H = H * Width / W;
        W = Width;
      }
      H = std::min(H, Bottom - Margin);
      Place(H);
      Pages.back()->AddImage(Margin, Y, W, H, Img);
      Y += H + SpaceAfter;
      continue;
    }
    P::TFontSpec Font;
    Font.Size = Item.Heading ? 14 : 11;
    Font.Bold = Item.Heading;
    P::TTextOptions Options;
    Options.Width = Width;
    // An empty paragraph is laid out as a single space, so it still takes one line's height.
    auto Block = std::make_shared<P::TTextBlock>(Item.Text.empty() ? std::string(" ") : Item.Text, Font, Options);
    Place(Block->Height());
    Pages.back()->AddText(Margin, Y, Block);
    Y += Block->Height() + SpaceAfter;
  }
  return Pages;
}

std::string TVEXAMailMergeODTDocument::SaveToPDF() const {
  // The PDF writer writes to a file, so the PDF goes through a temp file that is deleted on
  // success and on failure alike.
  std::string FileName = Platform::CreateTempFile("zormm");
  try {
    {
      P::TPdfWriter Writer(FileName);
      for (const auto& Page : RenderPages()) Writer.AddPage(*Page);
      Writer.Close();
    }
    Classes::TMemoryStream S;
    S.LoadFromFile(FileName);
    Platform::DeleteFile(FileName);
    return std::string(S.View());
  } catch (...) {
    Platform::DeleteFile(FileName);
    throw;
  }
}

#else
std::string TVEXAMailMergeODTDocument::SaveToPDF() const {
  Fail("PDF output is not part of this build");
}
#endif

void TVEXAMailMergeODTDocument::SaveMergedToStreams(Classes::TStream& Document, Classes::TStream& Printable) {
  Document.WriteString(SaveToBytes());
  Printable.WriteString(SaveToPDF());
}

// Writes the first rendered page as PNG bytes; RenderPages always returns at least one page, so
// front() is valid.
void TVEXAMailMergeODTDocument::SaveMergedTiffToStream(Classes::TStream& Stream) {
#if ZOR_MAILMERGE_PDF
  auto Pages = RenderPages();
  Stream.WriteString(P::PageToPNGBytes(*Pages.front()));
#else
  Fail("page images are not part of this build");
#endif
}

}  // namespace VEXA::MailMerge::ODT
