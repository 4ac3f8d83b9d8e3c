/*
 * Tests the RTL containers and streams. TStringList is checked for its line, comma and delimited
 * text forms, name=value access, sorting with case rules, duplicate handling in sorted lists, and
 * index errors. Memory, string and file streams are checked for reading, writing, seeking, sizing
 * and copying, plus file open and create errors. The owning and non-owning TObjectList, the value
 * TList and TDictionary are checked last. The RTLFiles fixture gives each file test its own
 * temporary folder, and ReadAll reads back what a test wrote.
 */
#include "VEXAShared/RTL/Classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "VEXAShared/RTL/Platform.h"

using namespace Classes;
using SysUtils::EStringListError;

namespace {

// Lines are added one by one with Add, so the list keeps its default settings: unsorted and
// case-insensitive.
TStringList ListOf(std::initializer_list<const char*> Items) {
  TStringList L;
  for (const char* S : Items) L.Add(S);
  return L;
}

std::vector<std::string> VecOf(std::initializer_list<const char*> Items) {
  return {Items.begin(), Items.end()};
}

// A folder of its own for each test, removed afterwards.
class RTLFiles : public testing::Test {
 protected:
  void SetUp() override { Dir = Platform::CreateTempDirectory("rtl-classes-"); }
  void TearDown() override {
    // File paths are built by appending each name directly to Dir. Every listed file is deleted
    // before the folder itself is removed.
    for (const std::string& Name : Platform::ListDirectory(Dir)) Platform::DeleteFile(Dir + Name);
    Platform::RemoveDir(Dir);
  }
  std::string Dir;
};

std::string ReadAll(const std::string& Path) {
  TFileStream S(Path, fmOpenRead);
  // The stream is freshly opened at position 0, so ReadRest returns the whole file.
  return S.ReadRest();
}

}  // namespace

TEST(RTLStringList, TextJoinsWithCrLfAndSplitsOnAnyLineBreak) {
  // Each line gets CRLF after it, the last one included. So one empty line gives "\r\n", while an
  // empty list gives "".
  EXPECT_EQ(ListOf({"a", "b"}).Text(), "a\r\nb\r\n");
  EXPECT_EQ(ListOf({""}).Text(), "\r\n");
  EXPECT_EQ(TStringList().Text(), "");

  struct Case {
    const char* Text;
    std::vector<std::string> Lines;
  };
  // CRLF counts as one break, and a lone CR or LF counts as a break of its own. A break at the
  // very end adds no empty line, but text that is only "\r\n" still gives one empty line.
  const Case Cases[] = {
      {"a\r\nb\nc\rd", VecOf({"a", "b", "c", "d"})},
      {"a\r\n\r\nb", VecOf({"a", "", "b"})},
      {"a\n", VecOf({"a"})},
      {"", {}},
      {"\r\n", VecOf({""})},
      {"a\n\rb", VecOf({"a", "", "b"})},  // LF then CR are two breaks
      {"x\r\n", VecOf({"x"})},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(C.Text)));
    TStringList L;
    // The "old" line shows that SetText replaces the contents rather than adding to them.
    L.Add("old");
    L.SetText(C.Text);
    EXPECT_EQ(L.Items(), C.Lines);
  }
}

TEST(RTLStringList, CommaTextQuotesOnlyWhatNeedsIt) {
  // A blank, comma, quote or tab forces quoting, and inner quotes are doubled. An empty item among
  // others is written as nothing between commas. An empty item standing alone is written as "" so
  // it is not lost.
  EXPECT_EQ(ListOf({"a", "b c", "d,e", "f\"g", ""}).CommaText(), "a,\"b c\",\"d,e\",\"f\"\"g\",");
  EXPECT_EQ(ListOf({""}).CommaText(), "\"\"");
  EXPECT_EQ(TStringList().CommaText(), "");
  EXPECT_EQ(ListOf({"tab\there"}).CommaText(), "\"tab\there\"");
}

TEST(RTLStringList, SetCommaTextAndDelimitedText) {
  struct Case {
    const char* Text;
    char Delimiter;
    char Quote;
    bool Strict;
    std::vector<std::string> Items;
  };
  // When not strict, blanks outside quotes split items and are dropped. Empty fields and a
  // trailing delimiter each give an empty item, and text that is only blanks gives no items. An
  // unclosed quote takes the rest of the text. When strict, only the delimiter splits, so " c"
  // keeps its leading blank.
  const Case Cases[] = {
      {"a, \"b c\" ,d", ',', '"', false, VecOf({"a", "b c", "d"})},
      {"a b,c", ',', '"', false, VecOf({"a", "b", "c"})},  // blanks separate unless strict
      {"a,,b", ',', '"', false, VecOf({"a", "", "b"})},
      {"a,", ',', '"', false, VecOf({"a", ""})},
      {"  ", ',', '"', false, {}},
      {"\"x\"\"y\",z", ',', '"', false, VecOf({"x\"y", "z"})},
      {"\"open", ',', '"', false, VecOf({"open"})},
      {"a b; c;\"d;e\"", ';', '"', true, VecOf({"a b", " c", "d;e"})},
      {"a b;", ';', '"', true, VecOf({"a b", ""})},
      {"'it''s'|'x|y'", '|', '\'', false, VecOf({"it's", "x|y"})},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    TStringList L;
    L.SetDelimiter(C.Delimiter);
    L.SetQuoteChar(C.Quote);
    L.SetStrictDelimiter(C.Strict);
    L.SetDelimitedText(C.Text);
    EXPECT_EQ(L.Items(), C.Items);
  }

  TStringList L = ListOf({"a b", "c"});
  L.SetDelimiter(';');
  L.SetStrictDelimiter(true);
  EXPECT_EQ(L.DelimitedText(), "a b;c");
  EXPECT_EQ(L.CommaText(), "a b,c");  // comma and double quote, strictness kept
  EXPECT_EQ(L.Delimiter(), ';');
  L.SetStrictDelimiter(false);
  // Once strictness is off, the blank in "a b" would split the item, so it is quoted.
  EXPECT_EQ(L.DelimitedText(), "\"a b\";c");

  TStringList Q = ListOf({"it's", "x|y"});
  Q.SetDelimiter('|');
  Q.SetQuoteChar('\'');
  // The quote character can be changed: single quotes are doubled inside, and the delimiter inside
  // an item forces quoting.
  EXPECT_EQ(Q.DelimitedText(), "'it''s'|'x|y'");
}

TEST(RTLStringList, CommaTextRoundTrips) {
  // Leading and trailing blanks and a lone tab survive only because CommaText quotes them.
  // Otherwise the non-strict parse would drop them.
  const std::vector<std::vector<std::string>> Lists = {
      VecOf({"plain", "with space", "comma,inside", "quote\"inside", ""}),
      VecOf({"", ""}),
      VecOf({" lead", "trail ", "\t"}),
      VecOf({"x"}),
  };
  for (const auto& Items : Lists) {
    TStringList A;
    for (const auto& S : Items) A.Add(S);
    TStringList B;
    B.SetCommaText(A.CommaText());
    SCOPED_TRACE(A.CommaText());
    EXPECT_EQ(B.Items(), Items);
  }
}

TEST(RTLStringList, NameValueAccess) {
  // The name ends at the first separator, so "d==x" has the value "=x". A line with no separator,
  // like "c", has an empty name and value, and IndexOfName does not find it.
  TStringList L = ListOf({"a=1", "B=2", "c", "d==x"});
  EXPECT_EQ(L.Names(0), "a");
  EXPECT_EQ(L.ValueFromIndex(0), "1");
  EXPECT_EQ(L.Names(2), "");
  EXPECT_EQ(L.ValueFromIndex(2), "");
  EXPECT_EQ(L.Values("b"), "2");  // names ignore case by default
  EXPECT_EQ(L.Values("d"), "=x");
  EXPECT_EQ(L.Values("zz"), "");
  EXPECT_EQ(L.IndexOfName("B"), 1);
  EXPECT_EQ(L.IndexOfName("c"), -1);

  // SetValue finds "B" without regard to case and rewrites the whole line with the name as given,
  // giving "b=9". An absent name is appended. An empty value deletes the line, or does nothing
  // when the name is absent.
  L.SetValue("b", "9");
  EXPECT_EQ(L[1], "b=9");
  L.SetValue("new", "x");
  EXPECT_EQ(L.Last(), "new=x");
  L.SetValue("a", "");
  EXPECT_EQ(L.Items(), VecOf({"b=9", "c", "d==x", "new=x"}));
  L.SetValue("absent", "");
  EXPECT_EQ(L.Count(), 4);

  L.SetCaseSensitive(true);
  EXPECT_EQ(L.Values("B"), "");
  EXPECT_EQ(L.Values("b"), "9");

  TStringList C;
  // The same separator is used both to write lines and to split them when looking names up.
  C.SetNameValueSeparator(':');
  C.SetValue("k", "v");
  EXPECT_EQ(C[0], "k:v");
  EXPECT_EQ(C.Values("K"), "v");
}

TEST(RTLStringList, SortingAndCaseRules) {
  TStringList L = ListOf({"b", "B", "a"});
  L.Sort();
  EXPECT_EQ(L.Items(), VecOf({"a", "b", "B"}));  // case ignored, equal lines keep their order
  L.SetCaseSensitive(true);
  L.Sort();
  // When case matters, "B" sorts ahead of both lowercase lines, which fits a comparison of
  // character codes.
  EXPECT_EQ(L.Items(), VecOf({"B", "a", "b"}));

  TStringList Apple = ListOf({"Apple"});
  EXPECT_EQ(Apple.IndexOf("APPLE"), 0);
  Apple.SetCaseSensitive(true);
  EXPECT_EQ(Apple.IndexOf("APPLE"), -1);

  TStringList S;
  S.SetSorted(true);
  for (const char* X : {"e", "a", "c"}) S.Add(X);
  EXPECT_EQ(S.Items(), VecOf({"a", "c", "e"}));
  // When Find fails, Index is where the string would be inserted. "d" falls between "c" and "e" at
  // 2, and "z" goes at Count, which is 3.
  int Index = -1;
  EXPECT_TRUE(S.Find("C", Index));
  EXPECT_EQ(Index, 1);
  EXPECT_FALSE(S.Find("d", Index));
  EXPECT_EQ(Index, 2);
  EXPECT_FALSE(S.Find("z", Index));
  EXPECT_EQ(Index, 3);
  EXPECT_EQ(S.IndexOf("E"), 2);
}

TEST(RTLStringList, DuplicatesInASortedList) {
  TStringList Ignore;
  Ignore.SetSorted(true);
  Ignore.Add("b");
  Ignore.Add("a");
  // The duplicates setting is left at its default here. The list stays unchanged, and Add returns
  // the index of the matching line, found without regard to case.
  EXPECT_EQ(Ignore.Add("B"), 1);  // the existing line's index
  EXPECT_EQ(Ignore.Items(), VecOf({"a", "b"}));

  TStringList Accept;
  Accept.SetDuplicates(dupAccept);
  Accept.SetSorted(true);
  Accept.Add("b");
  Accept.Add("a");
  Accept.Add("b");
  EXPECT_EQ(Accept.Items(), VecOf({"a", "b", "b"}));

  TStringList Error;
  Error.SetDuplicates(dupError);
  Error.SetSorted(true);
  Error.Add("x");
  try {
    Error.Add("X");
    ADD_FAILURE() << "no exception";
  } catch (const EStringListError& E) {
    EXPECT_EQ(E.Message(), "String list does not allow duplicates");
  }
  // The rejected Add leaves the list as it was.
  EXPECT_EQ(Error.Count(), 1);

  // Duplicates matter only for sorted lists.
  TStringList Unsorted;
  Unsorted.SetDuplicates(dupError);
  Unsorted.Add("x");
  Unsorted.Add("x");
  EXPECT_EQ(Unsorted.Count(), 2);
}

TEST(RTLStringList, EditingAndIndexErrors) {
  TStringList L = ListOf({"a", "b", "c"});
  // Trace: a x b c, then after Delete x b c, then after Exchange c b x. Move(0, 2) takes "c" out
  // and puts it back at 2, giving b x c. Inserting at Count appends.
  L.Insert(1, "x");
  EXPECT_EQ(L.Items(), VecOf({"a", "x", "b", "c"}));
  L.Delete(0);
  L.Exchange(0, 2);
  EXPECT_EQ(L.Items(), VecOf({"c", "b", "x"}));
  L.Move(0, 2);
  EXPECT_EQ(L.Items(), VecOf({"b", "x", "c"}));
  L.SetStrings(1, "y");
  EXPECT_EQ(L[1], "y");
  L.Insert(3, "end");
  EXPECT_EQ(L.Last(), "end");

  struct Bad {
    std::function<void()> Call;
    const char* Message;
  };
  // Each message names the bad index. Count itself is allowed for Insert, which is why 3 worked
  // above and 9 fails.
  const Bad Bads[] = {
      {[&] { (void)L.Strings(5); }, "List index out of bounds (5)"},
      {[&] { L.Delete(-1); }, "List index out of bounds (-1)"},
      {[&] { L.Insert(9, "z"); }, "List index out of bounds (9)"},
      {[&] { L.Exchange(0, 4); }, "List index out of bounds (4)"},
  };
  for (const Bad& B : Bads) {
    SCOPED_TRACE(B.Message);
    try {
      B.Call();
      ADD_FAILURE() << "no exception";
    } catch (const EStringListError& E) {
      EXPECT_EQ(E.Message(), B.Message);
    }
  }

  TStringList S = ListOf({"b=2", "a=1"});
  // Insert and SetStrings set a line's position directly, so a sorted list refuses them. SetValue
  // may add or rewrite lines because the sorted list places them itself.
  S.SetSorted(true);
  for (auto Call : {std::function<void()>([&] { S.Insert(0, "x"); }),
                    std::function<void()>([&] { S.SetStrings(0, "x"); })}) {
    try {
      Call();
      ADD_FAILURE() << "no exception";
    } catch (const EStringListError& E) {
      EXPECT_EQ(E.Message(), "Operation not allowed on sorted list");
    }
  }
  S.SetValue("c", "0");  // allowed: the line goes to its sorted place
  S.SetValue("a", "9");
  EXPECT_EQ(S.Items(), VecOf({"a=9", "b=2", "c=0"}));
}

TEST_F(RTLFiles, StringListFilesHoldCrLfText) {
  // "caf\xE9" is a byte above 0x7F that is not valid UTF-8. It comes back unchanged, so the file
  // holds the bytes with no conversion.
  TStringList L = ListOf({"first", "", "caf\xE9"});
  L.SaveToFile(Dir + "list.txt");
  EXPECT_EQ(ReadAll(Dir + "list.txt"), "first\r\n\r\ncaf\xE9\r\n");
  TStringList Back;
  Back.LoadFromFile(Dir + "list.txt");
  EXPECT_EQ(Back.Items(), L.Items());

  {
    TFileStream F(Dir + "unix.txt", fmCreate);
    F.WriteString("x\ny\n");
  }
  // A file with bare LF breaks loads the same way, and loading replaces the lines from the earlier
  // file.
  Back.LoadFromFile(Dir + "unix.txt");
  EXPECT_EQ(Back.Items(), VecOf({"x", "y"}));

  TStringStream Stream;
  L.SaveToStream(Stream);
  EXPECT_EQ(Stream.DataString(), L.Text());
  // The stream is rewound so that loading reads what SaveToStream just wrote.
  Stream.SetPosition(0);
  TStringList FromStream;
  FromStream.LoadFromStream(Stream);
  EXPECT_EQ(FromStream.Items(), L.Items());
}

TEST_F(RTLFiles, OpenAndCreateErrorsNameTheFileAndTheReason) {
  // Each message has the quoted path followed by the system's reason text.
  std::string Missing = Dir + "missing.txt";
  try {
    TStringList().LoadFromFile(Missing);
    ADD_FAILURE() << "no exception";
  } catch (const SysUtils::EFOpenError& E) {
    EXPECT_EQ(E.Message(), "Cannot open file \"" + Missing + "\". No such file or directory");
  }
  std::string BadFolder = Dir + "no/such/folder.txt";
  try {
    TFileStream F(BadFolder, fmCreate);
    ADD_FAILURE() << "no exception";
  } catch (const SysUtils::EFCreateError& E) {
    EXPECT_EQ(E.Message(), "Cannot create file \"" + BadFolder + "\". No such file or directory");
  }
  EXPECT_THROW(TFileStream(Dir, fmOpenRead), SysUtils::EFOpenError);  // a folder is not a file
}

TEST(RTLStreams, MemoryStreamReadWriteSeek) {
  TMemoryStream M;
  // Seek returns the new position. Read returns how many bytes it got, which can be fewer than
  // asked or 0 at the end.
  M.WriteString("hello");
  EXPECT_EQ(M.Position(), 5);
  EXPECT_EQ(M.Size(), 5);
  EXPECT_EQ(M.Seek(1, soBeginning), 1);
  char Buf[8] = {};
  EXPECT_EQ(M.Read(Buf, 3), 3);
  EXPECT_EQ(std::string(Buf, 3), "ell");
  EXPECT_EQ(M.Seek(-1, soEnd), 4);
  EXPECT_EQ(M.Read(Buf, 8), 1);
  EXPECT_EQ(M.Read(Buf, 8), 0);        // at the end
  EXPECT_EQ(M.Seek(2, soCurrent), 7);  // past the end
  // Writing at 7 when the size is 5 fills the gap with two zero bytes, so the size becomes 8.
  M.WriteString("!");
  EXPECT_EQ(M.Size(), 8);
  EXPECT_EQ(M.View(), std::string_view("hello\0\0!", 8));
  M.SetSize(3);
  // Shrinking the stream below the position pulls the position back to the new end.
  EXPECT_EQ(M.Position(), 3);
  EXPECT_EQ(M.View(), "hel");
  M.SetPosition(1);
  try {
    // Only 2 bytes remain after position 1. Read would return 2, but ReadBuffer raises when it
    // gets fewer bytes than asked.
    M.ReadBuffer(Buf, 5);
    ADD_FAILURE() << "no exception";
  } catch (const SysUtils::EReadError& E) {
    EXPECT_EQ(E.Message(), "Stream read error");
  }
  M.Clear();
  EXPECT_EQ(M.Size(), 0);
  EXPECT_EQ(M.Position(), 0);
}

TEST(RTLStreams, CopyFromWholeOrPart) {
  TStringStream Source("0123456789");
  Source.SetPosition(7);
  TMemoryStream All;
  // A count of 0 copies the whole source from its start, whatever its position; here it was 7.
  EXPECT_EQ(All.CopyFrom(Source, 0), 10);  // 0: the whole source from its beginning
  EXPECT_EQ(All.View(), "0123456789");

  Source.SetPosition(2);
  TStringStream Part;
  // A non-zero count copies from the source's current position and moves that position forward,
  // here from 2 to 5.
  EXPECT_EQ(Part.CopyFrom(Source, 3), 3);
  EXPECT_EQ(Part.DataString(), "234");
  EXPECT_EQ(Source.Position(), 5);

  // Only 5 bytes remain after position 5, so asking for 50 raises instead of copying part.
  EXPECT_THROW(Part.CopyFrom(Source, 50), SysUtils::EReadError);
}

TEST_F(RTLFiles, FileStreamModes) {
  std::string Path = Dir + "data.bin";
  {
    // fmCreate starts an empty file. Writing after a Seek overwrites bytes in place, so "cd"
    // becomes "XY".
    TFileStream F(Path, fmCreate | fmShareExclusive);
    F.WriteString("abcdef");
    EXPECT_EQ(F.Size(), 6);
    F.Seek(2, soBeginning);
    F.WriteString("XY");
    EXPECT_EQ(F.Position(), 4);
  }
  EXPECT_EQ(ReadAll(Path), "abXYef");
  {
    TFileStream F(Path, fmOpenReadWrite | fmShareDenyNone);
    EXPECT_EQ(F.Size(), 6);  // opening does not truncate
    F.Seek(-2, soEnd);
    char Buf[2];
    F.ReadBuffer(Buf, 2);
    EXPECT_EQ(std::string(Buf, 2), "ef");
    // SetSize cuts the file to 3 bytes, which pulls the position back from 6 to 3.
    F.SetSize(3);
    EXPECT_EQ(F.Size(), 3);
    EXPECT_EQ(F.Position(), 3);
  }
  EXPECT_EQ(ReadAll(Path), "abX");
  {
    TFileStream F(Path, fmOpenRead);
    try {
      F.WriteString("no");
      ADD_FAILURE() << "no exception";
    } catch (const SysUtils::EWriteError& E) {
      EXPECT_EQ(E.Message(), "Stream write error");
    }
  }
  TMemoryStream M;
  // LoadFromFile leaves the position at 0, so the test seeks to the end before adding bytes.
  M.LoadFromFile(Path);
  EXPECT_EQ(M.View(), "abX");
  EXPECT_EQ(M.Position(), 0);
  M.Seek(0, soEnd);
  M.WriteString(std::string_view("\x00\xFF", 2));
  M.SaveToFile(Dir + "copy.bin");
  // The zero byte and the 0xFF byte are written to the copy unchanged.
  EXPECT_EQ(ReadAll(Dir + "copy.bin"), std::string("abX\x00\xFF", 5));
}

namespace {

// TTracked adds its Id to the shared set when it is destroyed, so a test can see which objects a
// list deleted.
struct TTracked {
  explicit TTracked(int AId, std::set<int>& ADeleted) : Id(AId), Deleted(ADeleted) {}
  ~TTracked() { Deleted.insert(Id); }
  int Id;
  std::set<int>& Deleted;
};

}  // namespace

TEST(RTLObjectList, AnOwningListDeletesWhatItLetsGo) {
  std::set<int> Deleted;
  std::unique_ptr<TTracked> Extracted;
  {
    TObjectList<TTracked> L;  // owns by default
    EXPECT_TRUE(L.OwnsObjects());
    // Trace: ids 0 to 5. Delete(0) frees 0. L[1] is then id 2, and Remove frees it and returns its
    // index, 1. Extract takes id 1 out without freeing it. SetItem frees id 3, which held slot 0,
    // leaving 10, 4, 5.
    for (int I = 0; I < 6; ++I) L.Add(new TTracked(I, Deleted));
    L.Delete(0);
    EXPECT_EQ(Deleted, std::set<int>({0}));
    TTracked* Two = L[1];
    EXPECT_EQ(L.Remove(Two), 1);
    EXPECT_EQ(Deleted, std::set<int>({0, 2}));
    Extracted.reset(L.Extract(L[0]));
    EXPECT_EQ(Extracted->Id, 1);
    EXPECT_EQ(Deleted, std::set<int>({0, 2}));
    L.SetItem(0, new TTracked(10, Deleted));  // replaces 3
    EXPECT_EQ(Deleted, std::set<int>({0, 2, 3}));
    EXPECT_EQ(L.Count(), 3);
    EXPECT_EQ(L.IndexOf(Extracted.get()), -1);
    // Extracting an object the list no longer holds returns nullptr and frees nothing.
    EXPECT_EQ(L.Extract(Extracted.get()), nullptr);
  }
  // Leaving the scope frees every object still held. The extracted id 1 is freed only when its
  // unique_ptr is reset.
  EXPECT_EQ(Deleted, std::set<int>({0, 2, 3, 4, 5, 10}));
  Extracted.reset();
  EXPECT_TRUE(Deleted.count(1));

  Deleted.clear();
  TObjectList<TTracked> Owning;
  Owning.Add(new TTracked(1, Deleted));
  Owning.Clear();
  EXPECT_EQ(Deleted, std::set<int>({1}));
}

TEST(RTLObjectList, ANonOwningListNeverDeletes) {
  std::set<int> Deleted;
  // The items live on the stack, so this list must never delete them through any of the calls
  // below.
  TTracked A(1, Deleted), B(2, Deleted), C(3, Deleted);
  {
    TObjectList<TTracked> L(false);
    L.Add(&A);
    L.Add(&B);
    L.Add(&C);
    L.Delete(0);
    L.Remove(&B);
    L.SetItem(0, &A);
    L.Add(&B);
    L.Clear();
    L.Add(&C);
  }
  EXPECT_TRUE(Deleted.empty());
}

TEST(RTLObjectList, BadIndexesRaise) {
  TObjectList<int> L;
  L.Add(new int(5));
  EXPECT_EQ(*L.First(), 5);
  // Out-of-range access in the generic lists raises EArgumentOutOfRangeException with a fixed
  // message that does not name the index, unlike TStringList.
  try {
    (void)L[1];
    ADD_FAILURE() << "no exception";
  } catch (const SysUtils::EArgumentOutOfRangeException& E) {
    EXPECT_EQ(E.Message(), "Argument out of range");
  }
  EXPECT_THROW(L.Delete(-1), SysUtils::EArgumentOutOfRangeException);
  // Count is 1, so inserting at 2 is out of range. The failed calls leave the count unchanged.
  EXPECT_THROW(L.Insert(2, nullptr), SysUtils::EArgumentOutOfRangeException);
  EXPECT_EQ(L.Count(), 1);
}

TEST(RTLTypedList, ValuesByIndex) {
  TList<std::string> L;
  L.Add("b");
  L.Add("a");
  L.Insert(0, "c");
  EXPECT_EQ(L.ToVector(), VecOf({"c", "b", "a"}));
  EXPECT_EQ(L.IndexOf("a"), 2);
  // Remove returns the index the value had, or -1 when it is absent, and takes out only the first
  // match.
  EXPECT_EQ(L.Remove("b"), 1);
  EXPECT_EQ(L.Remove("b"), -1);
  L.Sort();
  EXPECT_EQ(L.ToVector(), VecOf({"a", "c"}));
  L.SetItem(0, "z");
  EXPECT_EQ(L.First(), "z");
  EXPECT_THROW(L.Items(2), SysUtils::EArgumentOutOfRangeException);
  EXPECT_THROW(L.Insert(3, "x"), SysUtils::EArgumentOutOfRangeException);
}

TEST(RTLDictionary, KeysAreUniqueAndOrdered) {
  TDictionary<std::string, int> D;
  D.Add("b", 2);
  D.Add("a", 1);
  D.Add("B", 3);  // keys are case-sensitive
  // Keys and Values come back in ascending key order, and "B" sorts ahead of the lowercase keys.
  EXPECT_EQ(D.Keys(), VecOf({"B", "a", "b"}));
  EXPECT_EQ(D.Values(), std::vector<int>({3, 1, 2}));
  try {
    D.Add("a", 9);
    ADD_FAILURE() << "no exception";
  } catch (const SysUtils::EListError& E) {
    EXPECT_EQ(E.Message(), "Duplicates not allowed");
  }
  EXPECT_EQ(D["a"], 1);
  D.AddOrSetValue("a", 10);
  D.AddOrSetValue("c", 4);
  EXPECT_EQ(D.Items("a"), 10);
  int V = 0;
  EXPECT_TRUE(D.TryGetValue("c", V));
  EXPECT_EQ(V, 4);
  EXPECT_FALSE(D.TryGetValue("zz", V));
  // Reading or setting a missing key raises "Item not found". AddOrSetValue adds or overwrites
  // instead, and TryGetValue reports a missing key with false.
  for (auto Call : {std::function<void()>([&] { (void)D.Items("zz"); }),
                    std::function<void()>([&] { D.SetItem("zz", 1); })}) {
    try {
      Call();
      ADD_FAILURE() << "no exception";
    } catch (const SysUtils::EListError& E) {
      EXPECT_EQ(E.Message(), "Item not found");
    }
  }
  // Removing a key that is absent raises nothing and leaves the count at 3.
  D.Remove("zz");
  D.Remove("a");
  EXPECT_FALSE(D.ContainsKey("a"));
  EXPECT_EQ(D.Count(), 3);
}
