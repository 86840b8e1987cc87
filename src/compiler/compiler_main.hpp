#pragma once

namespace karvex {

class Platform;
class FileLayer;

// One whole compilation in the current directory: open the file set, run the
// card loop, close the file set.
void compiler_main(Platform& platform, FileLayer& files);
void compiler_main(Platform& platform);

}  // namespace karvex
