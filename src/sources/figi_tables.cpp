/*
 * Holds the fixed exchange tables that search, sameListing and alternates read. exch() decides
 * which codes can become a symbol; names() labels them and preference() ranks some of them, while
 * regional() and germanCodes() reach German venues that exch() leaves out. Each table is a local
 * static, built on the first call and not changed afterwards, so the returned reference can be
 * kept.
 */
#include "sources/figi.h"

using namespace Qt::StringLiterals;

const QHash<QString, QString>& FIGI::exch() {
    // The empty suffix stands for a US listing, so value() cannot tell a US code from an unknown
    // one; use constFind() where the code may be missing.
    static const QHash<QString, QString> table{
        {u"US"_s, u""_s},    {u"UN"_s, u""_s},    {u"UW"_s, u""_s},    {u"UQ"_s, u""_s},    {u"UA"_s, u""_s},
        {u"UR"_s, u""_s},    {u"UP"_s, u""_s},    {u"UF"_s, u""_s},    {u"UV"_s, u""_s},    {u"GY"_s, u".DE"_s},
        {u"GR"_s, u".DE"_s}, {u"GF"_s, u".F"_s},  {u"LN"_s, u".L"_s},  {u"FP"_s, u".PA"_s}, {u"NA"_s, u".AS"_s},
        {u"BB"_s, u".BR"_s}, {u"IM"_s, u".MI"_s}, {u"SM"_s, u".MC"_s}, {u"PL"_s, u".LS"_s}, {u"SW"_s, u".SW"_s},
        {u"SE"_s, u".SW"_s}, {u"AV"_s, u".VI"_s}, {u"SS"_s, u".ST"_s}, {u"DC"_s, u".CO"_s}, {u"FH"_s, u".HE"_s},
        {u"NO"_s, u".OL"_s}, {u"CN"_s, u".TO"_s}, {u"CT"_s, u".TO"_s}, {u"CV"_s, u".V"_s},  {u"JP"_s, u".T"_s},
        {u"JT"_s, u".T"_s},  {u"HK"_s, u".HK"_s}, {u"CH"_s, u".SS"_s}, {u"CG"_s, u".SS"_s}, {u"CS"_s, u".SZ"_s},
        {u"AU"_s, u".AX"_s}, {u"AT"_s, u".AX"_s}, {u"KS"_s, u".KS"_s}, {u"IN"_s, u".NS"_s}, {u"IS"_s, u".NS"_s},
        {u"BZ"_s, u".SA"_s}, {u"BS"_s, u".SA"_s}, {u"MM"_s, u".MX"_s}, {u"SJ"_s, u".JO"_s}, {u"PW"_s, u".WA"_s},
        {u"TI"_s, u".IS"_s},
    };
    return table;
}

const QHash<QString, QString>& FIGI::names() {
    // Of the codes with an empty suffix only "US" has a label here. The others, such as "UN",
    // appear in search() as the bare code.
    static const QHash<QString, QString> table{
        {u"US"_s, u"USA"_s},      {u"GY"_s, u"XETRA"_s},    {u"GR"_s, u"XETRA"_s},     {u"GF"_s, u"Frankfurt"_s},
        {u"LN"_s, u"London"_s},   {u"FP"_s, u"Paris"_s},    {u"NA"_s, u"Amsterdam"_s}, {u"BB"_s, u"Brussels"_s},
        {u"IM"_s, u"Milan"_s},    {u"SM"_s, u"Madrid"_s},   {u"PL"_s, u"Lisbon"_s},    {u"SW"_s, u"SIX"_s},
        {u"SE"_s, u"SIX"_s},      {u"AV"_s, u"Vienna"_s},   {u"SS"_s, u"Stockholm"_s}, {u"DC"_s, u"Copenhagen"_s},
        {u"FH"_s, u"Helsinki"_s}, {u"NO"_s, u"Oslo"_s},     {u"CN"_s, u"Toronto"_s},   {u"CT"_s, u"Toronto"_s},
        {u"CV"_s, u"TSX-V"_s},    {u"JP"_s, u"Tokyo"_s},    {u"JT"_s, u"Tokyo"_s},     {u"HK"_s, u"Hong Kong"_s},
        {u"CH"_s, u"Shanghai"_s}, {u"CG"_s, u"Shanghai"_s}, {u"CS"_s, u"Shenzhen"_s},  {u"AU"_s, u"ASX"_s},
        {u"AT"_s, u"ASX"_s},      {u"KS"_s, u"Korea"_s},    {u"IN"_s, u"NSE India"_s}, {u"IS"_s, u"NSE India"_s},
        {u"BZ"_s, u"B3"_s},       {u"BS"_s, u"B3"_s},       {u"MM"_s, u"Mexico"_s},    {u"SJ"_s, u"Johannesburg"_s},
        {u"PW"_s, u"Warsaw"_s},   {u"TI"_s, u"Istanbul"_s},
    };
    return table;
}

const QHash<QString, QStringList>& FIGI::regional() {
    // None of these codes is in exch(), so search() drops their rows, and a symbol ending in ".SG"
    // finds its own listing only through this table.
    static const QHash<QString, QStringList> table{
        {u".SG"_s, {u"GS"_s}}, {u".DU"_s, {u"GD"_s}}, {u".MU"_s, {u"GM"_s}},
        {u".HM"_s, {u"GH"_s}}, {u".BE"_s, {u"GB"_s}}, {u".HA"_s, {u"GI"_s}},
    };
    return table;
}

const QStringList& FIGI::germanCodes() {
    // "GT" and "GZ" are in no other table: their rows give no symbol, but alternates() can still
    // take the share class from them.
    static const QStringList codes{u"GY"_s, u"GR"_s, u"GF"_s, u"GS"_s, u"GD"_s, u"GM"_s,
                                   u"GH"_s, u"GB"_s, u"GI"_s, u"GT"_s, u"GZ"_s};
    return codes;
}

const QStringList& FIGI::preference() {
    // Each code needs an entry in exch(); without one alternates() would read an empty suffix and
    // treat the listing as a US one. Codes left out here, such as "NO" or "JP", can be found by
    // search() but are not offered as alternates.
    static const QStringList codes{u"NA"_s, u"FP"_s, u"LN"_s, u"SW"_s, u"SE"_s, u"US"_s, u"UN"_s, u"UW"_s,
                                   u"UQ"_s, u"UP"_s, u"UA"_s, u"UR"_s, u"UF"_s, u"UV"_s, u"GY"_s, u"GR"_s,
                                   u"GF"_s, u"BB"_s, u"AV"_s, u"SM"_s, u"IM"_s, u"PL"_s, u"SS"_s, u"DC"_s,
                                   u"FH"_s, u"CN"_s, u"CT"_s, u"HK"_s, u"AU"_s, u"AT"_s};
    return codes;
}
