#pragma once
#include <string>

// The desktop clipboard's text (UTF-8 bytes as the desktop gives them); empty
// when it holds none or video is not running.
std::string ClipboardText();
