// Writing HTML from texts that strangers chose: every stored text reaches a page through
// html_text (element content and quoted attribute values alike) or, inside a link, through
// path_segment first. Nothing else puts outside text into markup.
#pragma once

#include <string>
#include <string_view>

// & < > " ' as character references; bytes that are not valid UTF-8 become U+FFFD, so the
// page stays valid whatever was stored.
std::string html_text(std::string_view text);
// One path segment of a URL: unreserved ASCII stays, every other byte is %XX. The result is
// plain ASCII, still written through html_text by the callers for uniformity.
std::string path_segment(std::string_view text);
