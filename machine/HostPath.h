// File names as the operator gives them: on the command line, in a box, in a dialog.
//
// They are written with backslashes (".\rom.bin"). On a host whose separator is '/', a
// backslash is read as a separator when the file is opened, in every name the operator
// gives. Names are bytes, as the file system keeps them, whatever their encoding.
//
// Messages show a name as typed, except for the bytes that would not show as themselves:
// control characters (a newline would split the message) and bytes that are not part of a
// UTF-8 character are written as \xHH.
#pragma once

#include <string>

std::string HostPath(const std::string& name);

// The name, or any text holding names, as a message shows it.
std::string ShownName(const std::string& name);
