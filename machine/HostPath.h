// File names as the operator types them are written with backslashes (".\rom.bin"). On a
// host whose separator is '/', a backslash is read as a separator when the file is opened;
// messages still show the name as typed.
#pragma once

#include <string>

std::string HostPath(const std::string& name);
