// The two JSON libraries of Debian side by side on one node-link file: the
// time to parse it and visit every node's and link's every value, with
// nlohmann-json's DOM and with simdjson's on-demand parser (what the JSON
// reader of the formats library uses).  Run by bench/formats_bench.py; not a
// test.
//
// usage: graphfile_json_parsers FILE [ROUNDS]
#include <simdjson.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sums what it sees, so that no parse is optimised away.
double with_nlohmann(const std::string &text) {
  const nlohmann::json doc = nlohmann::json::parse(text);
  double sum = 0;
  for (const char *list : {"nodes", "links"}) {
    for (const auto &item : doc.at(list)) {
      for (const auto &[key, value] : item.items()) {
        sum += static_cast<double>(key.size());
        if (value.is_number()) sum += value.get<double>();
        if (value.is_string()) sum += static_cast<double>(value.get_ref<const std::string &>().size());
      }
    }
  }
  return sum;
}

double with_simdjson(const std::string &text) {
  simdjson::ondemand::parser parser;
  const simdjson::padded_string padded(text);
  simdjson::ondemand::document doc = parser.iterate(padded);
  double sum = 0;
  for (simdjson::ondemand::field top : doc.get_object()) {
    const std::string_view key = top.unescaped_key();
    if (key != "nodes" && key != "links") continue;
    for (simdjson::ondemand::object item : top.value().get_array()) {
      for (simdjson::ondemand::field field : item) {
        sum += static_cast<double>(field.unescaped_key().value().size());
        simdjson::ondemand::value value = field.value();
        if (value.type() == simdjson::ondemand::json_type::number) sum += value.get_double();
        if (value.type() == simdjson::ondemand::json_type::string)
          sum += static_cast<double>(value.get_string().value().size());
      }
    }
  }
  return sum;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [ROUNDS]\n", argv[0]);
    return 2;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  for (const auto &[name, parse] :
       {std::pair{"nlohmann-json", &with_nlohmann}, std::pair{"simdjson", &with_simdjson}}) {
    std::vector<double> times;
    double sum = 0;
    for (int r = 0; r < rounds; ++r) {
      const auto start = std::chrono::steady_clock::now();
      sum += parse(text);
      times.push_back(seconds_since(start));
    }
    std::sort(times.begin(), times.end());
    std::printf("%s %.3f %.3f %.3f %g\n", name, times[times.size() / 2], times.front(), times.back(), sum);
  }
  return 0;
}
