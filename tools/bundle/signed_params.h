// The Params area of a launcher signed with Authenticode: carried inside the signature, as an
// unauthenticated attribute of the signer, so copies of one signed launcher can differ in it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Bytes the attribute's value holds: the Params area, then the filler 0, 1, ..., 255 repeated.
constexpr size_t kSignedParamsBytes = 204928;

// The signed launcher with the Params area (marker, count, pairs) placed in the first signer of its
// certificate table. An attribute placed there before is replaced. The certificate table's size in
// the PE header, the WIN_CERTIFICATE length and the PE checksum are updated; nothing the signature
// covers changes. None, with the reason in *error, for a file without a signature at its end, a
// signature it cannot read, a field over its capacity or an area over kSignedParamsBytes.
std::optional<std::string> placeParamsInSignature(const std::string& signedLauncher,
                                                  const std::vector<std::pair<std::string, std::string>>& params,
                                                  std::string* error);
