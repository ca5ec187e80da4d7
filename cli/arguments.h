// SPDX-License-Identifier: GPL-3.0-or-later
// Command-line options from a table: each command lists the options it takes,
// the parser checks the arguments against it and collects them.
#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

namespace kelvorn::cli {

struct Option {
  const char* name;        // "--size"
  const char* value_name;  // "SIZE", or nullptr for a flag
  const char* help;
  bool repeatable = false;  // may be given more than once (each value is kept)
};

struct ParsedArguments {
  std::map<std::string, std::string> options;  // given options (the first value); flags map to ""
  std::map<std::string, std::vector<std::string>> all_values;  // every value of each given option, in order
  std::vector<std::string> positionals;

  bool has(const std::string& name) const { return options.count(name) != 0; }
  std::string value(const std::string& name) const {
    auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
  }
  std::vector<std::string> values(const std::string& name) const {
    auto it = all_values.find(name);
    return it == all_values.end() ? std::vector<std::string>() : it->second;
  }
};

// Accepts "--name value" and "--name=value" for options with a value (a value
// that begins with "--" only in the second form), "--name" for flags, and "--"
// before positionals that begin with a dash. False with a reason for an unknown
// option, a missing or unexpected value, or an option given twice that
// is not repeatable.
bool parse_arguments(const std::vector<std::string>& args, std::span<const Option> options,
                     ParsedArguments* out, std::string* error);

// The options part of a command's help, one option a line.
std::string options_help(std::span<const Option> options);

}  // namespace kelvorn::cli
