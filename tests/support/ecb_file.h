#pragma once
// The ECB's reference-rate file as the service sends it: the rates of one
// day, units of each currency per euro, written as the file writes them.
#include <initializer_list>
#include <string>
#include <utility>

inline constexpr const char* kEcbRatesPath = "/stats/eurofxref/eurofxref-hist-90d.xml";

inline std::string ecbFile(const char* day, std::initializer_list<std::pair<const char*, const char*>> rates) {
    std::string cubes;
    for (const auto& [currency, rate] : rates)
        cubes += std::string(R"(<Cube currency=")") + currency + R"(" rate=")" + rate + R"("/>)";
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<gesmes:Envelope xmlns:gesmes="http://www.gesmes.org/xml/2002-08-01" xmlns="http://www.ecb.int/vocabulary/2002-08-01/eurofxref">
  <Cube><Cube time=")") +
           day + R"(">)" + cubes + R"(</Cube></Cube>
</gesmes:Envelope>)";
}
