// Compiles the resource files into one C++ source: the string tables
// converted to Windows-1252, the other resources checked and kept as text;
// and the names given to ids into a header of named constants.
// Usage: ResourceCompiler <output.cpp> <output.h> <resources folder> <file>...
// Any fault (bad line, id used twice, a name given to two ids, a command
// listed twice, a character Windows-1252 lacks) ends the build with
// "file:line: message".
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/codepage/Cp1252.h"
#include "resources/ResourceFormat.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string cLiteral(const std::string& bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 32 && c < 127 && c != '?') {
      out += static_cast<char>(c);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\%03o", c);
      out += buffer;
    }
  }
  return out + "\"";
}

// The Windows-1252 form of a UTF-8 text, or false when a character has none.
bool toCp1252(const std::string& utf8, std::string& out) {
  out = cp1252::fromUtf8(utf8, '\x01');
  return out == cp1252::fromUtf8(utf8, '\x02');
}

// The names of one kind of id (strings, commands, dialogs, the controls of
// one dialog, help pages): a name stands for one id, an id has one name.
class NameTable {
 public:
  // The fault, or "" when the name is taken or already known for this id.
  std::string add(const std::string& name, int id) {
    if (name.empty()) return {};
    if (auto it = ids_.find(name); it != ids_.end() && it->second != id)
      return name + " already names " + std::to_string(it->second);
    if (auto it = names_.find(id); it != names_.end() && it->second != name)
      return std::to_string(id) + " is already named " + it->second;
    ids_[name] = id;
    names_[id] = name;
    return {};
  }
  void write(std::ostream& out, const std::string& space) const {
    out << "namespace " << space << " {\n";
    for (const auto& [id, name] : names_) out << "inline constexpr int " << name << " = " << id << ";\n";
    out << "}  // namespace " << space << "\n";
  }

 private:
  std::map<std::string, int> ids_;
  std::map<int, std::string> names_;
};

// The name a help page gives its context id: <meta name="id" content="kName">.
std::string helpPageName(const std::string& page) {
  const std::string marker = "<meta name=\"id\" content=\"";
  size_t at = page.find(marker);
  if (at == std::string::npos) return {};
  at += marker.size();
  size_t end = page.find('"', at);
  return end == std::string::npos ? std::string() : page.substr(at, end - at);
}

void collectMenuNames(const std::vector<fw::res::MenuItemTemplate>& items, NameTable& commands,
                      const std::function<void(const std::string&)>& report) {
  for (const auto& item : items) {
    if (auto fault = commands.add(item.name, item.id); !fault.empty()) report(fault);
    collectMenuNames(item.children, commands, report);
  }
}

bool writeIfChanged(const std::string& path, const std::string& text) {
  if (readFile(path) == text) return true;
  std::ofstream file(path, std::ios::binary);
  file << text;
  if (!file) std::cerr << path << ": cannot write\n";
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: ResourceCompiler <output.cpp> <output.h> <resources folder> <file>...\n";
    return 2;
  }
  std::string root = argv[3];
  if (!root.empty() && root.back() != '/') root += '/';
  std::map<int, std::pair<std::string, std::string>> strings;  // id -> (bytes, where)
  std::vector<std::pair<std::string, std::string>> texts;        // (type, file)
  std::map<std::string, std::string> textBodies;
  std::map<std::string, std::string> seenNames;  // "type id" -> file
  NameTable stringNames, commandNames, dialogNames, helpNames;
  std::map<std::string, NameTable> controlNames;  // by the dialog's name
  std::map<int, std::string> listedCommands;  // id -> "file:line" of the command files
  std::vector<std::pair<std::string, fw::res::CommandName>> commandLines;
  int faults = 0;
  auto report = [&](const std::string& file, int line, const std::string& message) {
    std::cerr << file << ":" << line << ": " << message << "\n";
    ++faults;
  };

  for (int i = 4; i < argc; ++i) {
    std::string path = argv[i];
    std::string relative = path.rfind(root, 0) == 0 ? path.substr(root.size()) : path;
    std::string folder = relative.substr(0, relative.find('/'));
    std::string body = readFile(path);
    if (folder == "strings") {
      std::vector<fw::res::StringLine> lines;
      if (auto e = fw::res::parseStringTable(body, lines)) {
        report(path, e.line, e.message);
        continue;
      }
      for (const auto& line : lines) {
        std::string bytes;
        if (!toCp1252(line.text, bytes)) {
          report(path, line.line, "a character that Windows-1252 cannot hold");
          continue;
        }
        if (auto fault = stringNames.add(line.name, line.id); !fault.empty()) report(path, line.line, fault);
        std::string where = path + ":" + std::to_string(line.line);
        auto [it, fresh] = strings.emplace(line.id, std::make_pair(bytes, where));
        // Several areas may need the same shared text; only differing texts clash.
        if (!fresh && it->second.first != bytes)
          report(path, line.line, "string id " + std::to_string(line.id) + " differs from " + it->second.second);
      }
      continue;
    }
    if (folder == "help") {
      const std::string stem = relative.substr(relative.rfind('/') + 1);
      const std::string name = helpPageName(body);
      if (!name.empty() && !fw::res::isIdName(name))
        report(path, 1, "a help page's name is k and a capital, then letters or digits");
      else if (auto fault = helpNames.add(name, std::atoi(stem.c_str())); !fault.empty())
        report(path, 1, fault);
      continue;
    }
    if (folder == "commands") {
      std::vector<fw::res::CommandName> lines;
      if (auto e = fw::res::parseCommandNames(body, lines)) {
        report(path, e.line, e.message);
        continue;
      }
      for (const auto& line : lines) {
        std::string where = path + ":" + std::to_string(line.line);
        auto [it, fresh] = listedCommands.emplace(line.id, where);
        if (!fresh)
          report(path, line.line, "command " + std::to_string(line.id) + " is already listed at " + it->second);
        else
          commandLines.push_back({path, line});
      }
      continue;
    }
    std::string type, key;
    fw::res::ParseError e;
    if (folder == "dialogs") {
      fw::res::DialogTemplate d;
      e = fw::res::parseDialog(body, d);
      type = "dialog";
      key = std::to_string(d.id);
      std::string unused;
      for (const auto& c : d.controls)
        if (!toCp1252(c.caption, unused)) report(path, 0, "a caption holds a character Windows-1252 lacks");
      if (!e) {
        if (auto fault = dialogNames.add(d.name, d.id); !fault.empty()) report(path, 1, fault);
        for (const auto& c : d.controls) {
          if (c.name.empty()) continue;
          if (d.name.empty()) {
            report(path, 1, "a dialog with named controls needs a name");
            break;
          }
          if (auto fault = controlNames[d.name.substr(1)].add(c.name, c.id); !fault.empty()) report(path, 1, fault);
        }
      }
    } else if (folder == "menus") {
      fw::res::MenuTemplate m;
      e = fw::res::parseMenu(body, m);
      if (!e) collectMenuNames(m.items, commandNames, [&](const std::string& fault) { report(path, 1, fault); });
      type = "menu";
      key = std::to_string(m.id);
    } else if (folder == "accelerators") {
      fw::res::AcceleratorTable a;
      e = fw::res::parseAccelerators(body, a);
      for (const auto& entry : a.entries)
        if (auto fault = commandNames.add(entry.name, entry.command); !fault.empty()) report(path, 1, fault);
      type = "accelerators";
      key = a.name;
    } else if (folder == "bitmaps") {
      fw::res::BitmapTemplate b;
      e = fw::res::parseBitmap(body, b);
      type = b.kind;
      key = std::to_string(b.id);
    } else {
      continue;  // README and other notes
    }
    if (e) {
      report(path, e.line, e.message);
      continue;
    }
    std::string name = type + " " + key;
    auto [it, fresh] = seenNames.emplace(name, path);
    if (!fresh) {
      report(path, 1, name + " also defined in " + it->second);
      continue;
    }
    texts.emplace_back(type, relative);
    textBodies[relative] = body;
  }
  // Taken after the menus and accelerators so that a clash points at the
  // command file's line, whatever the order of the files.
  for (const auto& [path, line] : commandLines)
    if (auto fault = commandNames.add(line.name, line.id); !fault.empty()) report(path, line.line, fault);
  if (faults) return 1;

  std::ostringstream out;
  out << "// Generated by the resource compiler from resources/; do not edit.\n"
      << "#include \"resources/ResourceData.h\"\n\nnamespace fw::resdata {\n\n"
      << "const StringEntry kStrings[] = {\n";
  for (const auto& [id, entry] : strings)
    out << "    {" << id << ", " << cLiteral(entry.first) << ", " << entry.first.size() << "},\n";
  if (strings.empty()) out << "    {-1, \"\", 0},\n";
  out << "};\nconst std::size_t kStringCount = " << strings.size() << ";\n\n"
      << "const TextEntry kTexts[] = {\n";
  for (const auto& [type, file] : texts)
    out << "    {" << cLiteral(type) << ", " << cLiteral(file) << ", " << cLiteral(textBodies[file]) << "},\n";
  if (texts.empty()) out << "    {\"\", \"\", \"\"},\n";
  out << "};\nconst std::size_t kTextCount = " << texts.size() << ";\n\n}  // namespace fw::resdata\n";

  std::ostringstream names;
  names << "// Generated by the resource compiler from the names in resources/; do not edit.\n"
        << "// The ids the code names: strings, commands, dialogs, the controls of each\n"
        << "// named dialog and help pages.\n#pragma once\n\nnamespace ids {\n";
  stringNames.write(names, "str");
  commandNames.write(names, "cmd");
  dialogNames.write(names, "dlg");
  names << "namespace ctl {\n";
  for (const auto& [dialog, controls] : controlNames) controls.write(names, dialog);
  names << "}  // namespace ctl\n";
  helpNames.write(names, "help");
  names << "}  // namespace ids\n";

  return writeIfChanged(argv[1], out.str()) && writeIfChanged(argv[2], names.str()) ? 0 : 1;
}
