// Reading SDCC's debug file (X.cdb, written by `sdcc --debug` and `sdasz80 -y`) into the line
// table (host/examine/LineTable.h).
//
// One record a line, a letter and a colon first:
//   M:mul                                   a C module starts
//   L:C$mul.c$8$2_0$3:C01E                  C line 8 of mul.c starts at C01E
//   L:A$mul$80:C01F                         line 80 of the module's assembly starts at C01F
//   L:G$sum$0$0:C02A, L:Fmul$mul$0$0:C010   a global's or a file's static's address
//   L:XG$sum$0$0:C0B0                       a function's last line starts there
//   F:G$sum$0_0$0({2}DF,SL:S),C,0,6,0,0,0   a function
//   S:Lmul.sum$n$1_0$4({1}SC:U),B,1,4       a variable: scope, name, level and block, then
//                                           (size and type) and its home: R,0,0,[l,h]
//                                           registers lowest byte first, B,1,OFFSET on the
//                                           stack from IX, anything else memory at the L:
//                                           record of the same name
//   T:Fmul$pt[({0}S:S$x$0_0$0({2}SI:S),Z,0,0)...]   a struct's fields and their offsets
// Records of other letters are passed over. A line that cannot be used is warned of as the
// symbol files are (host/examine/FileWarnings.h) and the rest is read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class LineTable;

// Adds the text's records to the table (Finish is left to the caller); returns the warnings.
std::vector<std::string> ReadCdbText(std::string_view text, const std::string& fileName,
                                     LineTable& table);
