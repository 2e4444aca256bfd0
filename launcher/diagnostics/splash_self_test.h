// "-TESTSPLASH": runs the splash through a fixed script so its look can be checked on a machine.
#pragma once

// Uses "sh_logo.png" of the current folder as the picture; ends the process with exit code 1.
[[noreturn]] void runSplashSelfTest();
