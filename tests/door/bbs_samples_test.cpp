// The samples in examples/ for each BBS family: the door starts with the
// sample's configuration and the host options of its command line, the
// node's directory put in for the BBS's placeholder, and reads the drop
// file as that BBS writes it; docs/SETUP.md shows each entry as it is.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
  bool hjsonArgs = false;             // the options one quoted string each
};

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

std::string replaced(std::string text, const std::string& what, const std::string& with) {
  if (size_t at = text.find(what); at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

}  // namespace

TEST(BbsSamples, EachFamilysDoorStartsWithItsDropFile) {
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  const int caller = sockets[0];
  const std::vector<Family> families = {
      {"synchronet", "scfg.txt", {"--console=none", "--telnet=off", "--drop-dir=%n"}, "%n", "DOOR32.SYS"},
      {"mystic", "parrotone.sh",
       {"--com1=stdio", "--telnet=off", "--console=none", "--drop-dir=\"/mystic/temp$1\""}, "\"/mystic/temp$1\"",
       "door32.sys"},
      {"enigma", "parrotone.hjson",
       {"--com1=connect:127.0.0.1:{srvPort}", "--telnet=off", "--console=none", "--drop-dir={dropFileDir}"},
       "{dropFileDir}", "DOOR.SYS", true},
      {"maximus", "menu.toml", {"--console=none", "--drop-dir=/opt/maximus/run/tmp/node01"},
       "/opt/maximus/run/tmp/node01", "door32.sys"},
      {"wwiv", "run-parrotone", {"--console=none", "--com1=fd:\"$2\"", "--drop-dir=\"$1\""}, "\"$1\"", "door32.sys"},
      {"talisman", "parrotone.sh",
       {"--com1=stdio", "--telnet=off", "--console=none", "--drop-dir=\"/home/talisman/temp/$1\""},
       "\"/home/talisman/temp/$1\"", "door32.sys"},
  };
  std::ifstream guide(std::string(PARROTONE_SOURCE_DIR) + "/docs/SETUP.md");
  const std::string setupGuide((std::istreambuf_iterator<char>(guide)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(setupGuide.empty());
  for (const Family& family : families) {
    SCOPED_TRACE(family.folder);
    const std::string entry = sample(family.folder + "/" + family.entry);
    // docs/SETUP.md gives the entry as the sample has it.
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);)
      EXPECT_NE(setupGuide.find(line), std::string::npos) << "docs/SETUP.md lacks: " << line;
    if (family.hjsonArgs) {
      for (const std::string& option : family.options) EXPECT_NE(entry.find("\"" + option + "\""), std::string::npos);
      EXPECT_NE(entry.find("\"parrotone.cfg\""), std::string::npos);
    } else {
      EXPECT_NE(entry.find("/usr/bin/parrotone " + joined(family.options) + " parrotone.cfg"), std::string::npos)
          << entry;
    }

    // What the BBS puts in, and what the door finds there.
    std::vector<std::string> args{"parrotone"};
    for (const std::string& option : family.options)
      args.push_back(replaced(replaced(replaced(option, family.placeholder, "node3"), "\"$2\"", std::to_string(caller)),
                              "{srvPort}", "2323"));
    Scenario scenario;
    scenario.args = {"parrotone.cfg"};
    scenario.files["parrotone.cfg"] = sample(family.folder + "/parrotone.cfg");
    const std::string software = family.folder + " BBS";
    if (family.dropFile == "DOOR.SYS")
      scenario.files["node3/DOOR.SYS"] = annLeeDoorSys("COM1:", "38400");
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
