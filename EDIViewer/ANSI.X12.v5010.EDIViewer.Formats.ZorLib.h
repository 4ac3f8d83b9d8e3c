#pragma once
// The X12 formats of the viewer: 271, 270 and 999 in that order (a file holding both a 271 and a
// 270 is shown as a 271). Register adds them to the global format list, Unregister removes them;
// the package's initialisation and finalisation call them, and so does a host that links the
// viewer directly.

#include "EDIViewer/ANSI.X12.v5010.EDIViewer.Format.h"

namespace ANSI::X12::v5010::EDIViewer::Formats::ZorLib {

void Register();
void Unregister();

}  // namespace ANSI::X12::v5010::EDIViewer::Formats::ZorLib
