#include "sources/google_error.h"

const char* GoogleError::what() const noexcept {
    switch (kind_) {
    case cancelled: return "Google sign-in cancelled";
    case authenticationRequired: return "Google sign-in incomplete";
    case badServerResponse: return "unexpected answer from Google";
    case noBrowser: return "no browser for the Google sign-in";
    case notStored: return "the Google connection could not be kept in the keyring";
    }
    return "Google error";
}
