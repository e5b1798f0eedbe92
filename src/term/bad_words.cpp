#include "term/bad_words.h"

#include "host/dos/files.h"
#include "term/coded.h"
#include "term/output.h"

Str255 badWords[kBadWordCount];

namespace {

Str255 badWordFile;
bool anyBadWord = false;

bool isPadding(char c) { return c == ' ' || c == '\t' || c == '\r'; }

Str255 trimmedWord(const Str255& line) {
  int first = 0;
  int end = line.length();
  while (first < end && isPadding(line[first])) ++first;
  while (end > first && isPadding(line[end - 1])) --end;
  return upperCase(line.substr(first, end - first));
}

void loadBadWords() {
  anyBadWord = false;
  for (Str255& word : badWords)
    if (!word.empty()) word.clear();  // pages never written stay unused
  if (!directoryEntryExists(badWordFile)) return;
  TextFile file;
  textOpenRead(file, badWordFile);
  for (Str255& word : badWords) {
    word = trimmedWord(textReadLine(file));
    textSkipLine(file);
  }
  textClose(file);
  // A short file ends in a read past its end; the words read before it stand.
  ioResult();
  for (const Str255& word : badWords) anyBadWord = anyBadWord || !word.empty();
}

}  // namespace

void setBadWordFile(const Str255& name) {
  badWordFile = name;
  loadBadWords();
}

int maskBadWordAt(const Str255& text, int pos) {
  // Without words nothing can match, so the directory need not be searched.
  if (!anyBadWord || badWordFile.empty() || !directoryEntryExists(badWordFile)) return 0;
  for (const Str255& word : badWords) {
    if (word.empty()) continue;
    if (upperCase(text.substr(pos, word.length())) == word) {
      doorWrite(Str255::repeated('*', word.length()));
      return word.length();
    }
  }
  return 0;
}
