#pragma once
// The system's store of secrets, for the history server's password: on Windows the Credential
// Manager (secret_store_win32.cpp), elsewhere the desktop's store through QtKeychain
// (secret_store_keychain.cpp); CMake builds the one of the system. Each secret is kept under a
// name of the program's own.

#include <optional>
#include <string>

namespace kesta::ui {

// Keeps `secret` under `name`, replacing what was there; false when the store would not.
bool StoreSecret(const std::string& name, const std::string& secret);

// The secret kept under `name`; nothing when there is none or no store.
std::optional<std::string> LoadSecret(const std::string& name);

// Removes the secret kept under `name`, if any.
void ForgetSecret(const std::string& name);

}  // namespace kesta::ui
