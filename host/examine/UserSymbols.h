// Names a person gives in the debugger, kept in a symbol file of the program's own beside its
// image: X.user.sym for X.bin, in pasmo's format (NAME EQU 0C0B5H lines) so that the symbol
// reader (host/examine/SymbolFile.h) reads it with the assembler's X.sym, before it, so that a
// name of one's own is the one shown for its address. The assembler never writes that file.
//
// The names of one's own are those of that file: adding, renaming and removing one rewrites
// it whole (WriteFileAtomically) and the names are read again from every file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/examine/SymbolTable.h"

// ".\code.bin" -> ".\code.user.sym"; "" for "".
std::string UserSymbolFileBeside(const std::string& imageFileName);
// The file of one's own names for these images: beside the program image, or beside the
// firmware image when there is no program; "" when neither has a name.
std::string UserSymbolFileFor(const std::string& firmwareFileName,
                              const std::string& programFileName);

// The file's text: a comment line, then NAME EQU VALUE for each, in the order given.
std::string UserSymbolText(const std::vector<Symbol>& names);

// What is wrong with a name for a label of one's own ("" when nothing): not spelt as the
// assembler spells names, a register's name, or already the assembler's name for another
// address (the assembler's value would win, so the label would never show).
std::string UserLabelNameError(std::string_view name, int address, const std::vector<Symbol>& own);

// The list after the change, or why not (the list is unchanged then). Setting a name that is
// one's own already moves it to the new address.
std::string SetUserLabel(std::vector<Symbol>& own, std::string_view name, int address);
std::string RenameUserLabel(std::vector<Symbol>& own, std::string_view from, std::string_view to);
bool RemoveUserLabel(std::vector<Symbol>& own, std::string_view name);

// The names of the file (none when it is missing); its warnings, as ReadSymbolFile gives them.
std::vector<Symbol> ReadUserSymbols(const std::string& fileName,
                                    std::vector<std::string>* warnings);
