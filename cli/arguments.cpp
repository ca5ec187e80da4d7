#include "cli/arguments.h"

#include <algorithm>
#include <cstring>

namespace kelvorn::cli {

namespace {

const OptionSpec* find_spec(std::span<const OptionSpec> specs, const std::string& name) {
  auto it = std::find_if(specs.begin(), specs.end(), [&](const OptionSpec& s) { return name == s.name; });
  return it == specs.end() ? nullptr : &*it;
}

}  // namespace

bool parse_arguments(const std::vector<std::string>& args, std::span<const OptionSpec> specs,
                     ParsedArguments* out, std::string* error) {
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      out->positionals.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    std::size_t equals = arg.find('=');
    std::string name = arg.substr(0, equals);
    const OptionSpec* spec = find_spec(specs, name);
    if (!spec) {
      *error = "unknown option " + name;
      return false;
    }
    if (out->has(name)) {
      *error = "option " + name + " given twice";
      return false;
    }
    std::string value;
    if (spec->value_name) {
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
        value = args[++i];
      } else {
        *error = "option " + name + " needs a value (" + spec->value_name + ")";
        return false;
      }
    } else if (equals != std::string::npos) {
      *error = "option " + name + " takes no value";
      return false;
    }
    out->options[name] = value;
  }
  return true;
}

std::string options_help(std::span<const OptionSpec> specs) {
  std::string text;
  for (const OptionSpec& spec : specs) {
    std::string left = std::string("  ") + spec.name;
    if (spec.value_name) left += std::string(" ") + spec.value_name;
    if (left.size() < 28) left.resize(28, ' ');
    else left += "\n" + std::string(28, ' ');
    text += left + spec.help + "\n";
  }
  return text;
}

}  // namespace kelvorn::cli
