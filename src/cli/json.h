// JSON output of the commands: a text as a JSON string literal.
#pragma once

#include <string>
#include <string_view>

namespace velloran::cli {

// `text` between double quotes, with '"' and '\' escaped and control bytes
// written as \u00XX; bytes that are not valid UTF-8 are read as Latin-1, so
// the result is always valid JSON.
std::string jsonQuote(std::string_view text);

}  // namespace velloran::cli
