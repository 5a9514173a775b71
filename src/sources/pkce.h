#pragma once
// Proof key for the OAuth code exchange (RFC 7636, method S256).
#include <QByteArray>
#include <QString>

namespace Pkce {
// `length` characters drawn uniformly from the 66 unreserved URL characters
// with the system's cryptographically secure source.
QString randomString(int length);
// Base64url without padding of SHA-256(verifier): 43 characters.
QByteArray challenge(const QByteArray& verifier);
}  // namespace Pkce
