// The fixed part of karvex-lib's HTML report: the page's head with its
// style, and its script with the end of the page.
#pragma once

namespace karvex::libtool {

extern const char* const report_head;
extern const char* const report_script;

}  // namespace karvex::libtool
