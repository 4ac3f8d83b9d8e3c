#pragma once
// Test helper: the text of a PDF file per page, read back with pdftotext (poppler-utils), so a
// test checks what a reader of the printed file sees rather than what the renderer was given.

#include <cstdio>
#include <string>
#include <vector>

namespace PdfText {

inline std::string ShellQuote(const std::string& S) {
  std::string Q = "'";
  for (char C : S) {
    if (C == '\'') {
      Q += "'\\''";
    } else {
      Q += C;
    }
  }
  return Q + "'";
}

// One entry per page (pdftotext ends each page with a form feed); empty when the file cannot be read.
inline std::vector<std::string> Pages(const std::string& PdfFile, bool Layout = false) {
  std::string Cmd = std::string("pdftotext -q -enc UTF-8 ") + (Layout ? "-layout " : "") + ShellQuote(PdfFile) + " -";
  FILE* P = popen(Cmd.c_str(), "r");
  if (!P) return {};
  std::string Out;
  char Buf[4096];
  size_t N;
  while ((N = fread(Buf, 1, sizeof Buf, P)) > 0) Out.append(Buf, N);
  if (pclose(P) != 0) return {};
  std::vector<std::string> Result;
  size_t Start = 0;
  for (size_t I = 0; I < Out.size(); ++I) {
    if (Out[I] == '\f') {
      Result.push_back(Out.substr(Start, I - Start));
      Start = I + 1;
    }
  }
  return Result;
}

// Runs of blanks become one blank: with the layout kept, label and value, or two columns, are
// separated by as many blanks as the page had room between them.
inline std::string Squeeze(const std::string& Text) {
  std::string Out;
  for (char C : Text) {
    if (C == ' ' && !Out.empty() && Out.back() == ' ') continue;
    Out += C;
  }
  return Out;
}

}  // namespace PdfText
