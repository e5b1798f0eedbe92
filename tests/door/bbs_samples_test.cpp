// The samples in examples/ for each BBS family: the door starts with the
// sample's configuration and the host options of its command line, the
// node's directory put in for the BBS's placeholder, and reads the drop
// file as that BBS writes it; docs/SETUP.md shows each entry as it is.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "door/door_run.h"
#include "host/options.h"

namespace {

std::string sample(const std::string& path) {
  std::ifstream in(std::string(PARROTONE_SOURCE_DIR) + "/examples/" + path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string door32Sys(int commType, int handle, const std::string& software) {
  return dosLines({std::to_string(commType), std::to_string(handle), "38400", software, "7", "Ann Lee", "Annie", "10",
                   "60", "1", "3"});
}

struct Family {
  std::string folder;
  std::string entry;                  // the BBS-side sample that holds the command line
  std::vector<std::string> options;   // the host options as the sample gives them
  std::string placeholder;            // the BBS's placeholder for the node's directory
  std::string dropFile;               // as the BBS names it
  std::string config = "parrotone.cfg";
  bool hjsonArgs = false;             // the options one quoted string each
  std::string socketPlaceholder = "\"$2\"";  // the BBS's for the caller's socket
  size_t commandLimit = 0;            // the longest command line the BBS takes; 0: no limit
};

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

std::string replaced(std::string text, const std::string& what, const std::string& with) {
  if (size_t at = text.find(what); !what.empty() && at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

}  // namespace

TEST(BbsSamples, EachFamilysDoorStartsWithItsDropFile) {
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  const int caller = sockets[0];
  const std::vector<Family> families = {
      {"synchronet", "scfg.txt", {"--console=none", "--telnet=off", "--drop-dir=%n", "--log=door.log"}, "%n",
       "DOOR32.SYS", "parrotone.cfg", false, "", 100},
      {"synchronet", "scfg-stdio.txt",
       {"--com1=stdio", "--console=none", "--telnet=off", "--drop-dir=%n", "--log=door.log"}, "%n", "DOOR.SYS",
       "gap.cfg", false, "", 100},
      {"mystic", "parrotone.sh",
       {"--com1=stdio", "--telnet=off", "--console=none", "--drop-dir=\"/mystic/temp$1\""}, "\"/mystic/temp$1\"",
       "door32.sys"},
      {"enigma", "parrotone.hjson",
       {"--com1=connect:127.0.0.1:{srvPort}", "--telnet=off", "--console=none", "--drop-dir={dropFileDir}",
        "--log=door.log"},
       "{dropFileDir}", "DOOR.SYS", "parrotone.cfg", true},
      // Maximus logs the command it runs, and a line of 200 characters or
      // more ends the node: the limit holds with the placeholders as long
      // as they come.
      {"maximus", "menu.toml", {"--console=none", "--com1=fd:%P", "--drop-dir=%#", "--log=door.log"}, "%#",
       "door32.sys", "parrotone.cfg", false, "%P", 200 - 40},
      {"wwiv", "run-parrotone", {"--console=none", "--com1=fd:\"$2\"", "--drop-dir=\"$1\"", "--log=door.log"},
       "\"$1\"", "door32.sys"},
      {"talisman", "parrotone.sh",
       {"--com1=stdio", "--telnet=off", "--console=none", "--drop-dir=\"/home/talisman/temp/$1\""},
       "\"/home/talisman/temp/$1\"", "door32.sys"},
  };
  std::ifstream guide(std::string(PARROTONE_SOURCE_DIR) + "/docs/SETUP.md");
  const std::string setupGuide((std::istreambuf_iterator<char>(guide)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(setupGuide.empty());
  for (const Family& family : families) {
    SCOPED_TRACE(family.folder + "/" + family.entry);
    const std::string entry = sample(family.folder + "/" + family.entry);
    // docs/SETUP.md gives the entry as the sample has it.
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);)
      EXPECT_NE(setupGuide.find(line), std::string::npos) << "docs/SETUP.md lacks: " << line;
    if (family.hjsonArgs) {
      for (const std::string& option : family.options) EXPECT_NE(entry.find("\"" + option + "\""), std::string::npos);
      EXPECT_NE(entry.find("\"parrotone.cfg\""), std::string::npos);
    } else {
      const std::string command = "/usr/games/parrotone " + joined(family.options) + " " + family.config;
      EXPECT_NE(entry.find(command), std::string::npos) << entry;
      if (family.commandLimit > 0) {
        const size_t start = entry.rfind('\n', entry.find(command)) + 1;
        const std::string line = entry.substr(start, entry.find_first_of("\"\n", entry.find(command)) - start);
        EXPECT_LT(line.size() - line.find_first_not_of(' ', line.find("  ")), family.commandLimit) << line;
      }
    }

    // What the BBS puts in, and what the door finds there.
    std::vector<std::string> args{"parrotone"};
    for (const std::string& option : family.options)
      args.push_back(replaced(replaced(replaced(option, family.placeholder, "node3"), family.socketPlaceholder,
                                       std::to_string(caller)),
                              "{srvPort}", "2323"));
    Scenario scenario;
    scenario.args = {family.config};
    scenario.files[family.config] = sample(family.folder + "/" + family.config);
    const std::string software = family.folder + " BBS";
    if (family.dropFile == "DOOR.SYS")
      scenario.files["node3/DOOR.SYS"] = annLeeDoorSys("COM1:", "38400");
    else if (family.folder == "maximus")  // LF line ends, and the word on line 10
      scenario.files["node3/" + family.dropFile] = "2\n" + std::to_string(caller) +
                                                   "\n38400\nMaximus 4.0\n7\nAnn Lee\nAnnie\n10\n60\nANSI\n3\n";
    else if (family.folder == "wwiv" || family.folder == "talisman")  // comm type 0 on Linux
      scenario.files["node3/" + family.dropFile] = door32Sys(0, caller, software);
    else
      scenario.files["node3/" + family.dropFile] = door32Sys(2, caller, software);
    auto parse = [args]() mutable {
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      return parseHostOptions(static_cast<int>(argv.size()), argv.data(), hostOptions);
    };
    const CommandLine line = parse();
    EXPECT_EQ(line.outcome, CommandLine::Outcome::Run) << line.error;
    EXPECT_EQ(line.firstArgument, static_cast<int>(args.size()));
    DoorRun run = runReadConfig(scenario, [parse]() mutable { parse(); });
    EXPECT_EQ(run.field("dropPath"), "node3/");
    EXPECT_EQ(run.field("userName"), "Ann Lee");
    EXPECT_EQ(run.field("bbsName"), "My BBS");
    EXPECT_EQ(run.field("beeps"), "0") << rowText(run.result.screen, 1);
  }
  close(sockets[0]);
  close(sockets[1]);
}

// A BBS runs the sample scripts as they are installed: executable, since
// the install keeps the source's modes.
TEST(BbsSamples, TheScriptsAreExecutable) {
  int scripts = 0;
  for (const auto& file :
       std::filesystem::recursive_directory_iterator(std::string(PARROTONE_SOURCE_DIR) + "/examples")) {
    if (!file.is_regular_file() || sample(std::filesystem::relative(file.path(), std::string(PARROTONE_SOURCE_DIR) +
                                                                                     "/examples"))
                                           .rfind("#!", 0) != 0)
      continue;
    ++scripts;
    struct stat st;
    ASSERT_EQ(stat(file.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0755, 0755u) << file.path();
  }
  EXPECT_GE(scripts, 3) << "Mystic's, WWIV's and Talisman's";
}
