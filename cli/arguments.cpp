// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/arguments.h"

#include <algorithm>
#include <cstring>

namespace kelvorn::cli {

namespace {

const Option* find_option(std::span<const Option> options, const std::string& name) {
  auto it = std::find_if(options.begin(), options.end(), [&](const Option& o) { return name == o.name; });
  return it == options.end() ? nullptr : &*it;
}

}  // namespace

// Stops at the first bad argument, so out keeps whatever was collected before it. It is not
// cleared on entry either, and entries already there count towards the check for options given
// twice.
bool parse_arguments(const std::vector<std::string>& args, std::span<const Option> options,
                     ParsedArguments* out, std::string* error) {
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument and a lone "-" are positionals, while "-x" is looked up as an option.
    // Testing options_ended first makes a second "--" a positional.
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      out->positionals.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    std::size_t equals = arg.find('=');
    // Without an equals sign, find gives npos and the whole argument is the name; "--size=4" gives
    // "--size".
    std::string name = arg.substr(0, equals);
    const Option* option = find_option(options, name);
    if (!option) {
      *error = "unknown option " + name;
      return false;
    }
    if (out->has(name) && !option->repeatable) {
      *error = "option " + name + " given twice";
      return false;
    }
    std::string value;
    if (option->value_name) {
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
        value = args[++i];
      } else {
        *error = "option " + name + " needs a value (" + option->value_name + ")";
        return false;
      }
    } else if (equals != std::string::npos) {
      *error = "option " + name + " takes no value";
      return false;
    }
    // emplace leaves an existing entry alone, which keeps the first value of a repeatable option
    // here.
    out->options.emplace(name, value);
    out->all_values[name].push_back(value);
  }
  return true;
}

std::string options_help(std::span<const Option> options) {
  std::string text;
  for (const Option& option : options) {
    std::string left = std::string("  ") + option.name;
    if (option.value_name) left += std::string(" ") + option.value_name;
    // Help texts start at column 28; a left part of 28 characters or more gets a line to itself.
    if (left.size() < 28) left.resize(28, ' ');
    else left += "\n" + std::string(28, ' ');
    text += left + option.help + "\n";
  }
  return text;
}

}  // namespace kelvorn::cli
