// The text of the Notes page. Nothing in the program reads it back.
#pragma once

extern const char kNotesText[];
