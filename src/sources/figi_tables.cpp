#include "sources/figi.h"

const QHash<QString, QString>& FIGI::exch() {
    static const QHash<QString, QString> table{
        {"US", ""},    {"UN", ""},    {"UW", ""},    {"UQ", ""},    {"UA", ""},    {"UR", ""},
        {"UP", ""},    {"UF", ""},    {"UV", ""},    {"GY", ".DE"}, {"GR", ".DE"}, {"GF", ".F"},
        {"LN", ".L"},  {"FP", ".PA"}, {"NA", ".AS"}, {"BB", ".BR"}, {"IM", ".MI"}, {"SM", ".MC"},
        {"PL", ".LS"}, {"SW", ".SW"}, {"SE", ".SW"}, {"AV", ".VI"}, {"SS", ".ST"}, {"DC", ".CO"},
        {"FH", ".HE"}, {"NO", ".OL"}, {"CN", ".TO"}, {"CT", ".TO"}, {"CV", ".V"},  {"JP", ".T"},
        {"JT", ".T"},  {"HK", ".HK"}, {"CH", ".SS"}, {"CG", ".SS"}, {"CS", ".SZ"}, {"AU", ".AX"},
        {"AT", ".AX"}, {"KS", ".KS"}, {"IN", ".NS"}, {"IS", ".NS"}, {"BZ", ".SA"}, {"BS", ".SA"},
        {"MM", ".MX"}, {"SJ", ".JO"}, {"PW", ".WA"}, {"TI", ".IS"},
    };
    return table;
}

const QHash<QString, QString>& FIGI::names() {
    static const QHash<QString, QString> table{
        {"US", "USA"},        {"GY", "XETRA"},     {"GR", "XETRA"},      {"GF", "Frankfurt"},
        {"LN", "London"},     {"FP", "Paris"},     {"NA", "Amsterdam"},  {"BB", "Brussels"},
        {"IM", "Milan"},      {"SM", "Madrid"},    {"PL", "Lisbon"},     {"SW", "SIX"},
        {"SE", "SIX"},        {"AV", "Vienna"},    {"SS", "Stockholm"},  {"DC", "Copenhagen"},
        {"FH", "Helsinki"},   {"NO", "Oslo"},      {"CN", "Toronto"},    {"CT", "Toronto"},
        {"CV", "TSX-V"},      {"JP", "Tokyo"},     {"JT", "Tokyo"},      {"HK", "Hong Kong"},
        {"CH", "Shanghai"},   {"CG", "Shanghai"},  {"CS", "Shenzhen"},   {"AU", "ASX"},
        {"AT", "ASX"},        {"KS", "Korea"},     {"IN", "NSE India"},  {"IS", "NSE India"},
        {"BZ", "B3"},         {"BS", "B3"},        {"MM", "Mexico"},     {"SJ", "Johannesburg"},
        {"PW", "Warsaw"},     {"TI", "Istanbul"},
    };
    return table;
}

const QHash<QString, QStringList>& FIGI::regional() {
    static const QHash<QString, QStringList> table{
        {".SG", {"GS"}}, {".DU", {"GD"}}, {".MU", {"GM"}}, {".HM", {"GH"}}, {".BE", {"GB"}}, {".HA", {"GI"}},
    };
    return table;
}

const QStringList& FIGI::germanCodes() {
    static const QStringList codes{"GY", "GR", "GF", "GS", "GD", "GM", "GH", "GB", "GI", "GT", "GZ"};
    return codes;
}

const QStringList& FIGI::preference() {
    static const QStringList codes{"NA", "FP", "LN", "SW", "SE", "US", "UN", "UW", "UQ", "UP",
                                   "UA", "UR", "UF", "UV", "GY", "GR", "GF", "BB", "AV", "SM",
                                   "IM", "PL", "SS", "DC", "FH", "CN", "CT", "HK", "AU", "AT"};
    return codes;
}
