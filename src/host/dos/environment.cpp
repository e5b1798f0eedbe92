/*
 * Reads environment variables, with a shell from the password database as the fallback for
 * COMSPEC.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "host/dos/process.h"

namespace {

// The user's login shell, else the plain POSIX shell.
const char* loginShell() {
  const passwd* user = getpwuid(getuid());
  if (user != nullptr && user->pw_shell != nullptr && user->pw_shell[0] != '\0') return user->pw_shell;
  return "/bin/sh";
}

}  // namespace

Str255 getEnv(const char* name) {
  const char* value = std::getenv(name);
  // An empty COMSPEC counts as unset here; other variables give an empty string in both cases.
  if (std::strcmp(name, "COMSPEC") == 0 && (value == nullptr || value[0] == '\0')) return Str255(loginShell());
  return value == nullptr ? Str255() : Str255(value);
}
