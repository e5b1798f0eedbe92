#pragma once
// The program's name and version: the door's screens, the log and --version.

constexpr char kProgramName[] = "Parrotone";
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 0;
