// The Windows Credential Manager: a generic credential "kesta-px/<name>" of this user, its blob
// the secret's UTF-8 bytes. The system keeps it encrypted for the user (DPAPI); it shows in the
// Control Panel's Credential Manager under "Windows Credentials".

#include <windows.h>
#include <wincred.h>

#include "ui/secret_store.h"

namespace kesta::ui {
namespace {

std::wstring TargetName(const std::string& name) {
  std::wstring target = L"kesta-px/";
  const int length = MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(), length);
  return target + wide;
}

}  // namespace

bool StoreSecret(const std::string& name, const std::string& secret) {
  std::wstring target = TargetName(name);
  std::wstring user = L"kesta-px";
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = target.data();
  credential.UserName = user.data();
  credential.CredentialBlobSize = static_cast<DWORD>(secret.size());
  credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(secret.data()));
  // Kept on this computer for this user, not roamed with the profile to other computers.
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  return CredWriteW(&credential, 0) != FALSE;
}

std::optional<std::string> LoadSecret(const std::string& name) {
  PCREDENTIALW credential = nullptr;
  if (!CredReadW(TargetName(name).c_str(), CRED_TYPE_GENERIC, 0, &credential)) return std::nullopt;
  std::string secret(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize);
  SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
  CredFree(credential);
  return secret;
}

void ForgetSecret(const std::string& name) { CredDeleteW(TargetName(name).c_str(), CRED_TYPE_GENERIC, 0); }

}  // namespace kesta::ui
