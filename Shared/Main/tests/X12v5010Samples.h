/*
 * Fixed X12 5010 interchanges used as parser input: a 270 eligibility request, the 271 answer to
 * it and a 999 acknowledgement of the request. Each segment ends with "~" followed by a newline,
 * elements are split by "*", and the ISA header sets "^" as the repetition separator and ":" as
 * the component separator. The ISA sender and receiver fields are padded with spaces to their
 * fixed width.
 */
#pragma once
// Small eligibility and acknowledgement interchanges for tests, one segment per line.

namespace X12v5010Samples {

// One request: payer, provider and one subscriber loop with name, address, demographics, date and
// a single EQ inquiry. Its GS control number 101 and ST number 0001 are the ones k999
// acknowledges.
inline constexpr const char* k270 =
    "ISA*00*          *00*          *ZZ*SUBMITTER      *ZZ*PAYER          "
    "*240105*0930*^*00501*000000101*0*T*:~\n"
    "GS*HS*SUBMITTER*PAYER*20240105*0930*101*X*005010X279A1~\n"
    "ST*270*0001*005010X279A1~\n"
    "BHT*0022*13*10001234*20240105*0930~\n"
    "HL*1**20*1~\n"
    "NM1*PR*2*ACME HEALTH PLAN*****PI*12345~\n"
    "HL*2*1*21*1~\n"
    "NM1*85*1*WELBY*MARCUS*J***XX*1234567893~\n"
    "HL*3*2*22*0~\n"
    "TRN*1*93175-012547*9877281234~\n"
    "NM1*IL*1*SMITH*JOHN*Q***MI*W123456789~\n"
    "N3*15 ELM STREET*APT 4~\n"
    "N4*SPRINGFIELD*IL*62701~\n"
    "DMG*D8*19700512*M~\n"
    "DTP*291*D8*20240105~\n"
    "EQ*30~\n"
    "SE*16*0001~\n"
    "GE*1*101~\n"
    "IEA*1*000000101~\n";

// The response swaps sender and receiver. Subscriber SMITH has two EB benefit segments, the first
// using "^" to repeat a service type code, plus a MSG. A second subscriber loop, DOE, carries only
// an AAA segment and no benefits.
inline constexpr const char* k271 =
    "ISA*00*          *00*          *ZZ*PAYER          *ZZ*SUBMITTER      "
    "*240105*0931*^*00501*000000202*0*T*:~\n"
    "GS*HB*PAYER*SUBMITTER*20240105*0931*202*X*005010X279A1~\n"
    "ST*271*0001*005010X279A1~\n"
    "BHT*0022*11*10001234*20240105*0931~\n"
    "HL*1**20*1~\n"
    "NM1*PR*2*ACME HEALTH PLAN*****PI*12345~\n"
    "PER*IC*MEMBER SERVICES*TE*8005551212~\n"
    "HL*2*1*21*1~\n"
    "NM1*1P*1*WELBY*MARCUS****XX*1234567893~\n"
    "HL*3*2*22*0~\n"
    "NM1*IL*1*SMITH*JOHN*Q***MI*W123456789~\n"
    "N3*15 ELM STREET~\n"
    "DMG*D8*19700512*M~\n"
    "EB*1*IND*30^1*HM*GOLD PLAN~\n"
    "EB*B*IND*98**GOLD PLAN*27*25~\n"
    "MSG*COPAY APPLIES TO OFFICE VISITS~\n"
    "HL*4*2*22*0~\n"
    "NM1*IL*1*DOE*JANE~\n"
    "AAA*N**72*C~\n"
    "SE*18*0001~\n"
    "GE*1*202~\n"
    "IEA*1*000000202~\n";

// AK1 and AK2 point back at group 101 and transaction 0001 of k270. IK3, CTX and IK4 report one
// element error inside an NM1, with ":" composites in CTX and IK4. IK5 and AK9 both carry R.
inline constexpr const char* k999 =
    "ISA*00*          *00*          *ZZ*PAYER          *ZZ*SUBMITTER      "
    "*240105*0932*^*00501*000000303*0*T*:~\n"
    "GS*FA*PAYER*SUBMITTER*20240105*0932*303*X*005010X231A1~\n"
    "ST*999*0001*005010X231A1~\n"
    "AK1*HS*101*005010X279A1~\n"
    "AK2*270*0001*005010X279A1~\n"
    "IK3*NM1*8*2100*8~\n"
    "CTX*SITUATIONAL TRIGGER:1*NM1*8*2100*9:1*66:67~\n"
    "IK4*9:1*67*7*ZZ~\n"
    "IK5*R*5~\n"
    "AK9*R*1*1*0~\n"
    "SE*9*0001~\n"
    "GE*1*303~\n"
    "IEA*1*000000303~\n";

}  // namespace X12v5010Samples
