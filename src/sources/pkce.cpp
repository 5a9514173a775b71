#include "sources/pkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
constexpr quint32 kSize = sizeof(kAlphabet) - 1;
// Largest multiple of the alphabet size below 256: bytes above it are drawn
// again, so that no character is more likely than another.
constexpr quint32 kLimit = 256 / kSize * kSize;
}  // namespace

QString Pkce::randomString(int length) {
    QString out;
    out.reserve(length);
    auto* random = QRandomGenerator::system();
    while (out.size() < length) {
        const quint32 word = random->generate();
        for (int shift = 0; shift < 32 && out.size() < length; shift += 8) {
            const quint32 byte = (word >> shift) & 0xFF;
            if (byte < kLimit) out.append(QLatin1Char(kAlphabet[byte % kSize]));
        }
    }
    return out;
}

QByteArray Pkce::challenge(const QByteArray& verifier) {
    return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}
