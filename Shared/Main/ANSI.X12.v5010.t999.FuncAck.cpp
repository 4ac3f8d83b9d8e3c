/*
 * Names the segment classes a 999 acknowledgement is parsed into: the six envelope segments plus
 * TA1, the AK and IK segments and CTX.
 */
#include "Shared/Main/ANSI.X12.v5010.t999.FuncAck.h"

namespace ANSI::X12::v5010::t999::FuncAck {

using namespace Include::Segments;
using namespace Include::Shared;

// Appends to whatever List already holds.
void TANSIX12v5010_999::AddClassesToList(TANSIX12RecordClassList& List) {
  List.insert(List.end(),
              {TX12v5010ISA::Class(), TX12v5010IEA::Class(), TX12v5010GS::Class(), TX12v5010GE::Class(),
               TX12v5010ST::Class(), TX12v5010SE::Class(), TX12v5010TA1::Class(), TX12v5010AK1::Class(),
               TX12v5010AK2::Class(), TX12v5010AK3::Class(), TX12v5010AK4::Class(), TX12v5010AK5::Class(),
               TX12v5010AK9::Class(), TX12v5010IK3::Class(), TX12v5010IK4::Class(), TX12v5010IK5::Class(),
               TX12v5010CTX::Class()});
}

}  // namespace ANSI::X12::v5010::t999::FuncAck
