/*
 * Exercises the data list library: in-memory database sections, the registry store kept in a file,
 * the XML settings file, the key-file cipher and the atomic file writer. Each test runs in the
 * DataListTest fixture. The fixture gives the test its own temporary folder, points
 * XDG_CONFIG_HOME and the cipher key file into it, and restores both afterwards, so tests do not
 * see each other's files. TMemoryDB keeps server rows in a map and marks encrypted values with a
 * visible prefix, so database round trips can be checked directly. Most storage tests write with
 * one list object and read back with a fresh one that declares the same items before reading.
 */
#include "VEXAShared/VEXA.DataList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "VEXAShared/RTL/Platform.h"

using namespace VEXA::DataList;
namespace fs = std::filesystem;

namespace {

// Points the user configuration folder and the key file into a fresh temporary folder.
class DataListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the process id and the current test name, so concurrent runs and
    // different tests get different folders; remove_all first clears anything left by an earlier
    // run that stopped before TearDown.
    Dir = fs::temp_directory_path() / ("vexa_dl_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    // HasEnv is read as well as GetEnv so TearDown can tell an unset variable from one set to an
    // empty string, and restore whichever it was.
    OldXdg = Platform::GetEnv("XDG_CONFIG_HOME");
    HadXdg = Platform::HasEnv("XDG_CONFIG_HOME");
    // The registry store writes below this folder; the registry test expects its file under
    // Dir/config.
    Platform::SetEnv("XDG_CONFIG_HOME", (Dir / "config").string());
    // The keys folder does not exist yet; the cipher test relies on the first Encrypt creating the
    // key file there.
    TVEXADataListCipher::SetKeyFileName((Dir / "keys" / "datalist.key").string());
  }
  void TearDown() override {
    TVEXADataListCipher::SetKeyFileName("");
    if (HadXdg)
      Platform::SetEnv("XDG_CONFIG_HOME", OldXdg);
    else
      Platform::UnsetEnv("XDG_CONFIG_HOME");
    fs::remove_all(Dir);
  }
  // Reads the file as raw bytes so CR, LF and non-ASCII content compare exactly; a missing file
  // yields an empty string.
  static std::string ReadFile(const fs::path& P) {
    std::ifstream In(P, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
  }
  fs::path Dir;
  std::string OldXdg;
  bool HadXdg = false;
};

// A database section over an in-memory server; the cipher marks values so the tests can see it ran.
class TMemoryDB : public TVEXADataListDB {
 public:
  using TVEXADataListDB::TVEXADataListDB;
  // Server rows keyed by (section name, lookup id); operator[] on an unknown key inserts and
  // returns an empty row, so reading a section that was never written gives "".
  std::map<std::pair<std::string, int>, std::string> Server;
  // Counts server writes so a test can check that an unchanged section causes no server call.
  int Writes = 0;
  // Only items marked Encrypted get the "enc:" prefix, which makes the encrypt hook visible in the
  // stored text.
  std::string OnEncryptString(const std::string& Value, const TVEXADataListItem& Item) override {
    return Item.Encrypted ? "enc:" + Value : Value;
  }
  // rfind with position 0 is a prefix test; stored text without the prefix is returned as it is,
  // so plain values in an encrypted item still read.
  std::string OnDecryptString(const std::string& Stored, const TVEXADataListItem& Item) override {
    return Item.Encrypted && Stored.rfind("enc:", 0) == 0 ? Stored.substr(4) : Stored;
  }
  std::string OnReadConfigFromDB(const std::string& Name, int32_t Id) override { return Server[{Name, Id}]; }
  void OnWriteConfigFromDB(const std::string& Name, int32_t Id, const std::string& Value) override {
    ++Writes;
    Server[{Name, Id}] = Value;
  }
};

// Returns the message of a SysUtils exception, or "(no exception)" so that a missing throw shows
// up as a mismatched message; exceptions of other types propagate and fail the test.
template <class F>
std::string MessageOf(F&& Fn) {
  try {
    Fn();
  } catch (const SysUtils::Exception& E) {
    return E.Message();
  }
  return "(no exception)";
}

// Values that stress a storage format: empty, each kind of line break, XML markup including a
// CDATA terminator, non-ASCII text, a 100000-character value, and leading and trailing spaces that
// must survive untrimmed.
std::vector<std::string> AwkwardTexts() {
  return {"",
          "plain",
          "two\r\nlines",
          "lone\nLF",
          "lone\rCR",
          "]]> inside <cdata> & \"quotes\"",
          "Müller – 日本語",
          std::string(100000, 'q'),
          "  padded  "};
}

}  // namespace

// With the second constructor argument true, values are kept as text: a Boolean default becomes
// "1", while DataType is still idtInteger and the item starts unmodified, with Encrypted and
// ForceExistance true.
TEST_F(DataListTest, BooleanStoredAsStringAndItsReadings) {
  TMemoryDB L("Application", true);
  TVEXADataListItem* B = L.AddConfigItem("ShowTips", true);
  EXPECT_EQ(B->Value(), "1");
  EXPECT_EQ(B->DefaultValue, "1");
  EXPECT_EQ(B->DataType, idtInteger);
  EXPECT_FALSE(B->Modified);
  EXPECT_TRUE(B->Encrypted);
  EXPECT_TRUE(B->ForceExistance);
  // GetAsBoolean reads "yes" as true and "0" as false; SetAsBoolean writes back "1", not the
  // earlier "yes".
  B->SetValue("yes");
  EXPECT_TRUE(B->GetAsBoolean());
  B->SetValue("0");
  EXPECT_FALSE(B->GetAsBoolean());
  B->SetAsBoolean(true);
  EXPECT_EQ(B->Value(), "1");
  TVEXADataListItem* I = L.AddConfigItem("Count", "how many", 42);
  EXPECT_EQ(I->ItemDesc, "how many");
  // A non-numeric value reads as 0 through GetAsInteger instead of raising.
  I->SetValue("x");
  EXPECT_EQ(I->GetAsInteger(), 0);
}

// With values not kept as text, an integer's value is its four raw bytes, least significant first:
// 0x01020304 becomes 04 03 02 01, and GetAsInteger decodes them back.
TEST_F(DataListTest, IntegersAndBooleansInCompactForm) {
  TMemoryDB L("S", false);
  TVEXADataListItem* I = L.AddConfigItem("N", 0x01020304);
  EXPECT_EQ(I->Value(), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(I->GetAsInteger(), 0x01020304);
  EXPECT_EQ(I->GetDefaultAsInteger(), 0x01020304);
  TVEXADataListItem* B = L.AddConfigItem("B", true);
  // In this form a true Boolean reads as integer -1, and a nonzero integer such as 5 reads back as
  // true.
  EXPECT_EQ(B->GetAsInteger(), -1);
  B->SetAsInteger(5);
  EXPECT_TRUE(B->GetAsBoolean());
  // Switching between text and compact form once items exist raises rather than converting them.
  EXPECT_EQ(MessageOf([&] { L.SetStoreItemValsAsString(true); }),
            "Cannot change StoreItemValsAsString after items have been added");
}

TEST_F(DataListTest, ItemBasics) {
  TMemoryDB L("Lower", true);
  // The section name is upper-cased on construction.
  EXPECT_EQ(L.ConfigName(), "LOWER");
  TVEXADataListItem* S = L.AddConfigItem("Name", "default");
  // Setting the value an item already holds leaves Modified false; only a different value sets it.
  S->SetValue("default");
  EXPECT_FALSE(S->Modified);
  S->SetValue("other");
  EXPECT_TRUE(S->Modified);
  L.ResetToDefaults();
  EXPECT_EQ(S->Value(), "default");
  // Item lookup by name is case-sensitive, unlike section lookup in TVEXADataListList.
  EXPECT_EQ(L.LookUp("name"), nullptr);
  EXPECT_EQ(L.LookUp("Name"), S);
  // Both date-time accessors raise for this item.
  EXPECT_EQ(MessageOf([&] { S->GetAsDateTime(); }), "DateTime not implemented!");
  EXPECT_EQ(MessageOf([&] { S->SetAsDateTime(1.0); }), "DateTime not implemented!");
  // Add creates an item with no name and the string type.
  TVEXADataListItem* Unnamed = L.Add();
  EXPECT_EQ(Unnamed->ItemName, "");
  EXPECT_EQ(Unnamed->DataType, idtString);
}

TEST_F(DataListTest, AssignAndCopyValues) {
  TMemoryDB A("A", true), B("B", true);
  A.AddConfigItem("X", "1");
  A.AddConfigItem("Y", 2);
  // Assign copies the section name and the items, and each copied item's Owner is the target list.
  B.Assign(A);
  EXPECT_EQ(B.ConfigName(), "A");
  ASSERT_EQ(B.Items().Count(), 2);
  EXPECT_EQ(B.Items()[0]->Owner, &B);
  A.LookUp("X")->SetValue("changed");
  // CopyValuesFrom matches items by name; with false, an item the target has but the source lacks
  // raises naming that item, and with true no exception is raised.
  B.CopyValuesFrom(A, false);
  EXPECT_EQ(B.LookUp("X")->Value(), "changed");
  B.AddConfigItem("Z", "z");
  EXPECT_EQ(MessageOf([&] { B.CopyValuesFrom(A, false); }),
            "TVEXADataList.CopyValuesFrom: Source data list is missing item: Z");
  EXPECT_NO_THROW(B.CopyValuesFrom(A, true));
}

TEST_F(DataListTest, ListOfListsFindsIgnoringCase) {
  TVEXADataListList Lists;
  auto* A = new TMemoryDB("Application", true);
  Lists.Add(A);
  // Section names compare without regard to case here.
  EXPECT_EQ(Lists.FindByConfigName("application"), A);
  EXPECT_EQ(Lists.FindByConfigName("Other"), nullptr);
}

TEST_F(DataListTest, DatabaseReadAndWrite) {
  TMemoryDB L("App", true);
  L.ConfigLookupID = 7;
  L.AddConfigItem("UseChartNumber", false);
  L.AddConfigItem("Title", "Clinic");
  L.AddConfigItem("Empty", "dflt");
  // The stored form is name=value lines joined by CRLF, filed under the upper-cased section name
  // and the lookup id; "Unknown" names no item and "Empty" has no value.
  L.Server[{"APP", 7}] = "UseChartNumber=enc:1\r\nUnknown=zzz\r\nEmpty=";
  // Only a line with a nonempty value replaces an item's value; items without one keep their
  // defaults, and reading leaves items unmodified.
  L.ReadConfigFromStorage();
  EXPECT_TRUE(L.LookUp("UseChartNumber")->GetAsBoolean());
  EXPECT_EQ(L.LookUp("Title")->Value(), "Clinic");  // no line: default
  EXPECT_EQ(L.LookUp("Empty")->Value(), "dflt");    // empty stored value: default
  // LastReadValue keeps the raw text exactly as the server returned it.
  EXPECT_EQ(L.LastReadValue(), "UseChartNumber=enc:1\r\nUnknown=zzz\r\nEmpty=");
  EXPECT_FALSE(L.LookUp("UseChartNumber")->Modified);

  L.WriteConfigToStorage();
  EXPECT_EQ(L.Writes, 0);  // nothing changed: no server call
  L.LookUp("Title")->SetValue("New title");
  // One changed item makes the whole section be written: every item in the order it was added,
  // each through OnEncryptString, defaults included.
  L.WriteConfigToStorage();
  EXPECT_EQ(L.Writes, 1);
  EXPECT_EQ(L.Server[std::make_pair(std::string("APP"), 7)],
            "UseChartNumber=enc:1\r\nTitle=enc:New title\r\nEmpty=enc:dflt");
  // Read again (the next login), the section is unchanged and is not written back.
  L.ReadConfigFromStorage();
  // Reading the text that was just written marks nothing modified, so the next write makes no
  // server call.
  EXPECT_FALSE(L.LookUp("Title")->Modified);
  L.WriteConfigToStorage();
  EXPECT_EQ(L.Writes, 1);

  // A list created as "app" reads the row written under "APP", because section names are
  // upper-cased.
  TMemoryDB Again("app", true);
  Again.ConfigLookupID = 7;
  Again.Server = L.Server;
  Again.AddConfigItem("Title", "x");
  Again.ReadConfigFromStorage();
  EXPECT_EQ(Again.LookUp("Title")->Value(), "New title");
}

TEST_F(DataListTest, CipherSealsWithAKeyFileCreatedOnFirstUse) {
  const fs::path Key = Dir / "keys" / "datalist.key";
  EXPECT_FALSE(fs::exists(Key));
  // The first Encrypt creates the key file: 32 bytes, readable and writable by the owner only.
  const std::string Sealed = TVEXADataListCipher::Encrypt("secret");
  ASSERT_TRUE(fs::exists(Key));
  struct stat St;
  ASSERT_EQ(::stat(Key.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0600u);
  EXPECT_EQ(fs::file_size(Key), 32u);
  // The plain text must not appear in the sealed text.
  EXPECT_EQ(Sealed.find("secret"), std::string::npos);
  EXPECT_NE(TVEXADataListCipher::Encrypt("secret"), Sealed);  // a fresh nonce every time
  EXPECT_EQ(TVEXADataListCipher::Decrypt(Sealed), "secret");
  std::string Tampered = Sealed;
  // Changing one character in the middle of the sealed text makes Decrypt raise instead of
  // returning altered text.
  Tampered[Tampered.size() / 2] = Tampered[Tampered.size() / 2] == 'A' ? 'B' : 'A';
  EXPECT_EQ(MessageOf([&] { TVEXADataListCipher::Decrypt(Tampered); }), "Encrypted value could not be read");
  EXPECT_EQ(MessageOf([&] { TVEXADataListCipher::Decrypt("not base64 !"); }),
            "Encrypted value could not be read");
  // Another key cannot open it.
  TVEXADataListCipher::SetKeyFileName((Dir / "other.key").string());
  // With a different key file the sealed text does not open, and the message is the same as for
  // damaged or non-base64 input.
  EXPECT_EQ(MessageOf([&] { TVEXADataListCipher::Decrypt(Sealed); }), "Encrypted value could not be read");
}

TEST_F(DataListTest, RegistryRoundTripsAwkwardValuesAndEncryptsSecrets) {
  const auto Texts = AwkwardTexts();
  {
    // Written under one section and root path, then read back with both in different case, so
    // registry paths compare without regard to case.
    TVEXADataListRegistry L(HKEY_CURRENT_USER, "Section", "Software\\Quillon");
    L.AddConfigItem("Number", 5)->SetAsInteger(-123456);
    L.AddConfigItem("Flag", false)->SetAsBoolean(true);
    for (size_t I = 0; I < Texts.size(); ++I)
      L.AddConfigItem("T" + std::to_string(I), "d")->SetValue(Texts[I]);
    TVEXADataListItem* Secret = L.AddConfigItem("Password", "");
    Secret->Encrypted = true;
    Secret->SetValue("hunter2");
    // All values, including the 100000-character one, go to one store file under Dir/config.
    L.WriteConfigToStorage();
  }
  const fs::path File = Dir / "config" / "zorlib" / "registry.dat";
  ASSERT_TRUE(fs::exists(File));
  // The encrypted item's plain text must not appear anywhere in the file.
  EXPECT_EQ(ReadFile(File).find("hunter2"), std::string::npos);

  TVEXADataListRegistry L(HKEY_CURRENT_USER, "SECTION", "software\\quillon");
  TVEXADataListItem* Number = L.AddConfigItem("Number", 5);
  TVEXADataListItem* Flag = L.AddConfigItem("Flag", false);
  for (size_t I = 0; I < Texts.size(); ++I) L.AddConfigItem("T" + std::to_string(I), "d");
  TVEXADataListItem* Secret = L.AddConfigItem("Password", "");
  Secret->Encrypted = true;
  // An item absent from the file keeps its default after reading.
  TVEXADataListItem* Missing = L.AddConfigItem("NotStored", "default");
  L.ReadConfigFromStorage();
  EXPECT_EQ(Number->GetAsInteger(), -123456);
  EXPECT_TRUE(Flag->GetAsBoolean());
  for (size_t I = 0; I < Texts.size(); ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(L.LookUp("T" + std::to_string(I))->Value(), Texts[I]);
  }
  EXPECT_EQ(Secret->Value(), "hunter2");
  EXPECT_EQ(Missing->Value(), "default");
}

TEST_F(DataListTest, RegistryChecks) {
  // An empty root path is refused as soon as reading starts.
  TVEXADataListRegistry NoRoot(HKEY_CURRENT_USER, "S", "");
  EXPECT_EQ(MessageOf([&] { NoRoot.ReadConfigFromStorage(); }), "No ConfigRootKey specified (VEXA.DataList)");
  TVEXADataListRegistry L(HKEY_LOCAL_MACHINE, "S", "Root");
  // Encrypted is accepted only on string items; reading a section with an encrypted integer raises
  // naming the item.
  L.AddConfigItem("Num", 1)->Encrypted = true;
  EXPECT_EQ(MessageOf([&] { L.ReadConfigFromStorage(); }),
            "Num: item cannot be encrypted and not a string type");
  // SectionKey joins the root key name, the root path and the section name with backslashes.
  EXPECT_EQ(L.SectionKey(), "HKEY_LOCAL_MACHINE\\Root\\S");
}

TEST_F(DataListTest, RegistryStoreFileSurvivesOddNamesAndSkipsGarbage) {
  TVEXARegistryStore S((Dir / "reg.dat").string());
  // Key, name and value contain brackets, '=', line breaks, backslash and '%', which clash with
  // the line format shown in LoadFromText below, yet must come back unchanged.
  S.WriteString("K\\[x]=y", "na=me%\n", "va\r\nl=ue%");
  S.WriteInteger("K\\[x]=y", "i", -7);
  S.Save();
  TVEXARegistryStore R((Dir / "reg.dat").string());
  R.Load();
  std::string V;
  int32_t I = 0;
  // Key paths and value names match without regard to case.
  ASSERT_TRUE(R.ReadString("k\\[X]=Y", "NA=ME%\n", V));
  EXPECT_EQ(V, "va\r\nl=ue%");
  ASSERT_TRUE(R.ReadInteger("K\\[x]=y", "I", I));
  EXPECT_EQ(I, -7);
  EXPECT_FALSE(R.ReadInteger("K\\[x]=y", "na=me%\n", I));  // a string is not an integer
  // DeleteValue returns true when the value existed and removes it.
  EXPECT_TRUE(R.DeleteValue("K\\[x]=y", "i"));
  EXPECT_FALSE(R.ValueExists("K\\[x]=y", "i"));
  R.LoadFromText("garbage\n[Key]\nX no separator\nI n=notanumber\nS ok=fine\n");
  EXPECT_TRUE(R.ReadString("Key", "ok", V));
  EXPECT_EQ(V, "fine");
  EXPECT_FALSE(R.ValueExists("Key", "n"));
}

TEST_F(DataListTest, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
  const fs::path F = Dir / "file.txt";
  // Written twice with mode 0600; the second write replaces the whole content and no temporary
  // file is left beside it.
  WriteFileAtomically(F.string(), "first", 0600);
  WriteFileAtomically(F.string(), "second", 0600);
  EXPECT_EQ(ReadFile(F), "second");
  int Files = 0;
  for (const auto& E : fs::directory_iterator(Dir)) Files += E.is_regular_file();
  EXPECT_EQ(Files, 1);
  // A missing parent folder raises EStreamError; no folders are created.
  EXPECT_THROW(WriteFileAtomically((Dir / "no" / "such" / "dir" / "f").string(), "x", 0600),
               SysUtils::EStreamError);
}

TEST_F(DataListTest, XmlRoundTripsAwkwardValuesAndKeepsOtherSections) {
  const std::string File = (Dir / "settings.xml").string();
  const auto Texts = AwkwardTexts();
  {
    // Both sections share one file under the Settings and DataLists nodes; writing Main must keep
    // Other's value.
    TVEXADataListXml Other("Other", File, "Settings", "DataLists");
    Other.AddConfigItem("Keep", "me")->SetValue("kept");
    Other.WriteConfigToStorage();
    TVEXADataListXml L("Main", File, "Settings", "DataLists");
    L.AddConfigItem("Number", 3)->SetAsInteger(99);
    for (size_t I = 0; I < Texts.size(); ++I)
      L.AddConfigItem("T" + std::to_string(I), "d")->SetValue(Texts[I]);
    TVEXADataListItem* Secret = L.AddConfigItem("Secret", "");
    Secret->Encrypted = true;
    Secret->SetValue("hunter2");
    L.WriteConfigToStorage();
    L.WriteConfigToStorage();  // writing twice replaces, never duplicates
  }
  const std::string Xml = ReadFile(File);
  EXPECT_EQ(Xml.find("hunter2"), std::string::npos);
  EXPECT_NE(Xml.find("<Number>99</Number>"), std::string::npos);
  // Strings are written inside CDATA, integers as plain element text.
  EXPECT_NE(Xml.find("<T1><![CDATA[plain]]></T1>"), std::string::npos);
  // A second <T1> element would mean the double write added the section again.
  EXPECT_EQ(Xml.find("<T1>", Xml.find("<T1>") + 1), std::string::npos);

  TVEXADataListXml L("Main", File, "Settings", "DataLists");
  TVEXADataListItem* Number = L.AddConfigItem("Number", 3);
  for (size_t I = 0; I < Texts.size(); ++I) L.AddConfigItem("T" + std::to_string(I), "d");
  TVEXADataListItem* Secret = L.AddConfigItem("Secret", "");
  Secret->Encrypted = true;
  L.ReadConfigFromStorage();
  EXPECT_EQ(Number->GetAsInteger(), 99);
  for (size_t I = 0; I < Texts.size(); ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(L.LookUp("T" + std::to_string(I))->Value(), Texts[I]);
  }
  EXPECT_EQ(Secret->Value(), "hunter2");
  TVEXADataListXml Other("Other", File, "Settings", "DataLists");
  Other.AddConfigItem("Keep", "me");
  Other.ReadConfigFromStorage();
  EXPECT_EQ(Other.LookUp("Keep")->Value(), "kept");
}

TEST_F(DataListTest, XmlMissingFileKeepsDefaultsAndNodeNamesAreChecked) {
  TVEXADataListXml L("S", (Dir / "none.xml").string(), "R", "L");
  L.AddConfigItem("A", "default")->SetValue("changed");
  // With no file, reading resets every item to its default, discarding the unsaved change.
  L.ReadConfigFromStorage();
  EXPECT_EQ(L.LookUp("A")->Value(), "default");
  // Each of the three node names must be nonempty; the check raises on read and on write alike.
  EXPECT_EQ(MessageOf([&] { TVEXADataListXml("S", "f", "", "L").ReadConfigFromStorage(); }),
            "No root settings node name specified! (VEXA.DataList)");
  EXPECT_EQ(MessageOf([&] { TVEXADataListXml("S", "f", "R", "").WriteConfigToStorage(); }),
            "No datalists node name specified! (VEXA.DataList)");
  EXPECT_EQ(MessageOf([&] { TVEXADataListXml("", "f", "R", "L").ReadConfigFromStorage(); }),
            "No datalist node name specified! (VEXA.DataList)");
}

namespace {
// Writes one section holding Values (item names V0, V1, ...) to File.
void WriteValues(const std::string& File, const std::vector<std::string>& Values) {
  TVEXADataListXml L("Main", File, "Settings", "DataLists");
  for (size_t I = 0; I < Values.size(); ++I) L.AddConfigItem("V" + std::to_string(I), "")->SetValue(Values[I]);
  L.WriteConfigToStorage();
}
}  // namespace

TEST_F(DataListTest, XmlKeepsValuesXmlCannotCarryAndTheRestOfTheFile) {
  const std::string File = (Dir / "settings.xml").string();
  {
    TVEXADataListXml Other("Other", File, "Settings", "DataLists");
    Other.AddConfigItem("Keep", "")->SetValue("kept");
    Other.WriteConfigToStorage();
  }
  // Values that XML text cannot carry as they are: NUL and other control characters, broken or
  // overlong UTF-8, a surrogate and a noncharacter, and lone CR, tab and spaces-only values that
  // parsers normalize.
  const std::vector<std::string> Values = {std::string("a\0b", 3),
                                           "\x01 start of heading",
                                           "bell\a and escape\x1b",
                                           "not UTF-8 \xff\xfe",
                                           "cut sequence \xc3",
                                           "overlong \xc0\xaf",
                                           "surrogate \xed\xa0\x80",
                                           "noncharacter \xef\xbf\xbe",
                                           "\r",
                                           " \r ",
                                           "\t",
                                           "   ",
                                           "last \xf4\x8f\xbf\xbf fine"};
  WriteValues(File, Values);
  WriteValues(File, Values);  // the file it wrote is read back and written again

  TVEXADataListXml L("Main", File, "Settings", "DataLists");
  for (size_t I = 0; I < Values.size(); ++I) L.AddConfigItem("V" + std::to_string(I), "default");
  L.ReadConfigFromStorage();
  for (size_t I = 0; I < Values.size(); ++I) {
    SCOPED_TRACE(I);
    // Each value reads back byte for byte, whatever form the writer chose for it.
    EXPECT_EQ(L.LookUp("V" + std::to_string(I))->Value(), Values[I]);
  }
  // Values XML can hold stay readable in the file.
  EXPECT_NE(ReadFile(File).find("<V12><![CDATA[last \xf4\x8f\xbf\xbf fine]]></V12>"), std::string::npos);
  TVEXADataListXml Other("Other", File, "Settings", "DataLists");
  Other.AddConfigItem("Keep", "");
  Other.ReadConfigFromStorage();
  EXPECT_EQ(Other.LookUp("Keep")->Value(), "kept");
}

TEST_F(DataListTest, XmlRefusesNamesThatAreNotXmlNamesBeforeWriting) {
  const std::string File = (Dir / "settings.xml").string();
  WriteValues(File, {"good"});
  const std::string Before = ReadFile(File);
  struct TCase {
    std::string Section, Item, Message;
  };
  // Rejected names: a space, a leading digit, a colon, and an empty name.
  const std::vector<TCase> Cases = {
      {"Main", "My Item", "Item name \"My Item\" cannot be stored in the settings file " + File +
                              ": it is not a valid XML element name"},
      {"1Sec", "A", "Data list name \"1Sec\" cannot be stored in the settings file " + File +
                        ": it is not a valid XML element name"},
      {"Main", "a:b", "Item name \"a:b\" cannot be stored in the settings file " + File +
                          ": it is not a valid XML element name"},
      {"Main", "", "Item name \"\" cannot be stored in the settings file " + File +
                       ": it is not a valid XML element name"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Section + "/" + C.Item);
    TVEXADataListXml L(C.Section, File, "Settings", "DataLists");
    L.AddConfigItem("Fine", "")->SetValue("x");
    L.AddConfigItem(C.Item, "")->SetValue("y");
    // The name check raises before anything is written, so the file stays byte-identical to
    // Before.
    EXPECT_EQ(MessageOf([&] { L.WriteConfigToStorage(); }), C.Message);
    EXPECT_EQ(ReadFile(File), Before);
  }
  TVEXADataListXml L("Main", File, "Settings", "DataLists");
  L.AddConfigItem("V0", "");
  L.ReadConfigFromStorage();
  // The earlier good value survives all the refused writes.
  EXPECT_EQ(L.LookUp("V0")->Value(), "good");
  // Names XML allows, also beyond ASCII.
  TVEXADataListXml Odd("_Sec.1-x", File, "Settings", "DataLists");
  Odd.AddConfigItem("Größe", "")->SetValue("z");
  Odd.WriteConfigToStorage();
  TVEXADataListXml Back("_Sec.1-x", File, "Settings", "DataLists");
  Back.AddConfigItem("Größe", "");
  Back.ReadConfigFromStorage();
  EXPECT_EQ(Back.LookUp("Größe")->Value(), "z");
}
