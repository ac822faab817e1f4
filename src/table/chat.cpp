// Table chat. Every node has an inbox, CHATLINE.<node> in the game folder:
// a plain byte file of items, each an item's text followed by one "~". Other
// nodes append items to it (bets, cards, results, chat and whispers); the
// owner prints and empties it whenever it waits or is about to prompt. The
// file is shared through exclusive opens only, so an item is never half
// read. Here too: the keys a waiting caller presses (a chat line, or the
// "/" command menu with whisper, list and help) and the list of players.
#include "table/chat.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "doorkit/opendoor.h"
#include "game/failure.h"
#include "game/game_files.h"
#include "game/identity.h"
#include "game/settings.h"
#include "game/shared_file.h"
#include "platform/platform.h"
#include "table/cards.h"
#include "table/dead_seats.h"
#include "table/render.h"
#include "table/table_record.h"
#include "table/table_wait.h"
#include "table/turns.h"
#include "tournament/players.h"

namespace {

constexpr int kChatLength = 50;

// The caller's chat or command menu holds the table no longer than any
// other wait there: once the table waits on this node, the input gives up
// after the table's time-out. The table is looked at once a second.
constexpr int kTableLookMs = 1000;

// The caller's next key; 0 when the table has waited on this node for its
// time-out first. waits_on_me tells, on a fresh copy of the record, whether
// the table waits on this node now; nullptr: from the start of the input.
int TableKey(TableWaitTest waits_on_me) {
  int64_t waited_since = -1;
  for (;;) {
    if (const int key = od_get_key_within(kTableLookMs)) return key;
    ReadTable();
    if (waits_on_me != nullptr && !waits_on_me()) {
      waited_since = -1;
      continue;
    }
    const int64_t now = platform::WallSeconds();
    if (waited_since < 0) waited_since = now;
    if (now - waited_since > kTableWaitSeconds) return 0;
  }
}

// Says that the table went on without the caller's answer; what was typed
// is not sent (the caller never finished it).
void TableWentOn() { PrintInArea("\r\n`Bright red`The table could not wait any longer; nothing was sent.``\r\n"); }

// od_input_str for a caller at the table; false when the table went on.
bool TableInput(TableWaitTest waits_on_me, std::string* text, int max_length, unsigned char min_char,
                unsigned char max_char) {
  text->clear();
  for (;;) {
    const int key = TableKey(waits_on_me);
    if (key == 0) {
      TableWentOn();
      return false;
    }
    const ODLineStep step = od_edit_line(text, key, max_length, min_char, max_char);
    if (step == ODLineStep::kEnded) break;
    od_echo_line_step(step, key);
  }
  od_printf("\r\n");
  return true;
}

// od_get_answer for a caller at the table; 0 when the table went on.
int TableAnswer(TableWaitTest waits_on_me, const char* allowed) {
  for (;;) {
    const int key = TableKey(waits_on_me);
    if (key == 0) return 0;
    if (key > 255) continue;
    for (const char* p = allowed; *p; ++p)
      if (std::toupper(static_cast<unsigned char>(*p)) == std::toupper(key)) return static_cast<unsigned char>(*p);
  }
}

// Node k (1..N) has a seat in this node's copy of the record; numbers
// outside the copy never index it.
bool SeatTaken(int node) {
  const TableRecord& table = table_node.table;
  return node >= 1 && node <= table.node_count && static_cast<size_t>(node) <= table.seats.size() &&
         table.seats[static_cast<size_t>(node - 1)] != 0;
}

// Prints each piece of an inbox's text: pieces are separated by runs of "~",
// and empty ones are skipped. They start on a row of their own, not after a
// prompt or "You have $" waiting on the caller's row.
void PrintPieces(const std::string& text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('~', pos);
    if (end == std::string::npos) end = text.size();
    if (end > pos) PrintReceived(text.substr(pos, end - pos));
    pos = end + 1;
  }
}

// A node number as typed (digits only, at most ten of them). Anything above
// the highest possible node reads as 0, which no node has: a long number
// must not wrap round to some other node's number.
int TypedNode(const std::string& typed) {
  uint64_t value = 0;
  for (char c : typed) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > 255) return 0;
  }
  return static_cast<int>(value);
}

// W)hisper: one message to one seated node.
void Whisper(TableWaitTest waits_on_me) {
  ListPlayers();
  PrintInArea("``\r\n`Bright Yellow`Which node: `bright white`", false);
  std::string typed;
  if (!TableInput(waits_on_me, &typed, 10, '0', '9')) return;
  FollowCursor();  // the line end the answer brought
  const int node = typed.empty() ? game_settings.total_nodes : TypedNode(typed);
  ReadTable();
  if (node != table_node.my_node && SeatTaken(node)) {
    PrintInArea("\r\n`Bright Yellow`Message: `bright white`", false);
    std::string message;
    if (!TableInput(waits_on_me, &message, kChatLength, 32, 127)) return;
    FollowCursor();
    AppendChatLine("`Bright Magenta`" + current_player.Handle() + " `Magenta`whispers \"`Bright Cyan`" + message +
                       "`Magenta`\"\r\n",
                   node);
    return;
  }
  PrintInArea("``\r\n`Bright Red`Invalid node.``\r\n");
}

// The chat prompt: one line to every other seated node.
void ChatLine(TableWaitTest waits_on_me) {
  StartLine();
  od_printf("`Bright Blue`Enter chat line: `bright cyan`");
  std::string line;
  if (!TableInput(waits_on_me, &line, kChatLength, 32, 127)) return;
  FollowCursor();  // the line end the answer brought
  if (line.empty()) return;
  BroadcastChat("`Bright Magenta`" + current_player.Handle() + " `Magenta`says \"`Bright Magenta`" + line +
                "`Magenta`\"\r\n");
  ShowChatLines();
}

}  // namespace

namespace {

// The other nodes' inboxes this node has written to stay open, by node: an
// open and a close for each item cost more than the item's write, and a
// full table sends every item to every seat. An inbox that has lost its
// name (its owner removed it) is opened anew under the name.
std::vector<int> inbox_fds;

int& InboxFd(int node) {
  if (inbox_fds.size() <= static_cast<size_t>(node)) inbox_fds.resize(static_cast<size_t>(node) + 1, -1);
  return inbox_fds[static_cast<size_t>(node)];
}

void CloseInbox(int& fd) {
  platform::CloseShared(fd);
  fd = -1;
}

}  // namespace

void AppendChatLine(const std::string& text, int node) {
  const std::string path = ChatFileName(node);
  int& fd = InboxFd(std::max(node, 0));
  for (int opens = 0; opens < 2; ++opens) {
    if (fd < 0)
      fd = platform::ShareOpen(path, platform::Open::kWrite | platform::Open::kCreate | platform::Open::kAppend,
                               platform::Share::kDenyNone, nullptr);
    if (fd < 0 || !NHoldAlone(fd, path)) break;
    if (platform::IsRemoved(fd)) {
      CloseInbox(fd);  // the lock goes with it
      continue;
    }
    // One write for the item and its "~", at the end (the open appends),
    // while we hold the file alone.
    const std::string item = text + "~";
    if (!platform::WriteFully(fd, item.data(), item.size())) od_log_write("Error writing chat file");
    platform::LetGoOf(fd);
    return;
  }
  if (fd >= 0) CloseInbox(fd);
  ReportFailure("Error opening/creating chat file", "`Bright red`\r\nError opening/creating %s\r\n", path.c_str());
  AdvanceLine();
}

void CloseInboxes() {
  for (int& fd : inbox_fds) CloseInbox(fd);
}

void BroadcastChat(const std::string& text) {
  for (int node = 1; node <= table_node.table.node_count; ++node) {
    if (node != table_node.my_node && SeatTaken(node)) AppendChatLine(text, node);
  }
}

void ShowChatLines() {
  const std::string path = ChatFileName(table_node.my_node);
  // A look at the length alone, without an open: a node looks far more
  // often than it finds items, and a writer holding the file would make an
  // open wait. Items that come after the look wake the node again.
  if (platform::FileLengthAt(path) <= 0) return;

  const int fd = NOpenToTakeItems(path);
  if (fd < 0) {
    od_printf("Couldn't open %s\r\n", path.c_str());
    AdvanceLine();
    return;
  }
  // The length as it stands now that we hold the file: items may have been
  // appended between the two opens.
  const int64_t stated = platform::FileLength(fd);
  const size_t length = stated > 0 ? static_cast<size_t>(stated) : 0;
  const size_t size = length + 1;  // never empty: the file may have been emptied meanwhile
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
  if (!buffer) {
    platform::CloseShared(fd);
    ReportFailure("Error allocating memory for chat lines",
                  "`Bright red`\r\nError allocating %lu bytes of memory for %s\r\n", static_cast<unsigned long>(size),
                  path.c_str());
    AdvanceLine();
    return;
  }
  const long got = platform::ReadAt(fd, 0, buffer.get(), length);
  if (got < 0) {
    // Nothing was read: the items stay for the next look.
    platform::CloseShared(fd);
    od_log_write("Error reading chat file");
    return;
  }
  if (!platform::CutFile(fd, 0)) od_log_write("Error emptying chat file");
  platform::CloseShared(fd);
  InboxEmptied();

  // Only what was read is text.
  std::string text(buffer.get(), static_cast<size_t>(got));
  buffer.reset();
  if (!card_symbols) SymbolsToLetters(text);
  // Several items scroll the area several times: the terminal is sent the
  // screen they leave, once.
  od_hold_screen();
  PrintPieces(text);
  od_release_screen();
}

void HandleWaitingKey(TableWaitTest waits_on_me) {
  const int key = od_get_key(false);
  if (key == 0 || NoRowForInput()) {
    // The inbox is opened only when its watch says it may hold lines: the
    // table's changes wake this node far more often than its inbox's.
    if (TakeInboxMayHaveChanged()) ShowChatLines();
    return;
  }
  if (key == '/') {
    StartLine();
    od_printf("`Bright cyan`W`cyan`)hisper, `bright cyan`L`cyan`)ist players, `bright cyan`?`cyan`) Help: ``");
    AdvanceLine();
    switch (TableAnswer(waits_on_me, "?LSW|%\r")) {
      case 0:
        TableWentOn();
        return;
      case '\r':
        od_printf("\n\r");
        AdvanceLine();
        return;
      case '?':
        od_printf("\r\n`bright cyan`?`cyan` This help screen");
        AdvanceLine();
        od_printf("\r\n`bright cyan`L`cyan`ist players in current game");
        AdvanceLine();
        od_printf("\r\n`bright cyan`W`cyan`hisper to another player");
        AdvanceLine();
        od_printf("\r\n");
        AdvanceLine();
        return;
      case 'L':
        ListPlayers();
        PrintShoeCounter();
        AdvanceLine();
        return;
      case 'W':
      case 'S':
        Whisper(waits_on_me);
        return;
      case '%':
        // The hidden exit key, for a door run without a serial port.
        if (table_node.no_serial_port) od_exit(0, false);
        break;
      default:  // '|'
        break;
    }
  }
  // The count as the last look at the table had it.
  if (table_node.players_seated <= 1) return;
  ChatLine(waits_on_me);
}

void ShowChatLinesBeforePrompt() {
  od_clear_keybuffer();
  ShowChatLines();
}

void ListPlayers() {
  ReadTable();
  ClearDeadSeats();
  od_printf("\r\n");
  AdvanceLine();
  if (table_node.players_seated == 0) {
    od_printf("`Bright White`No game in progress\r\n");
    AdvanceLine();
    return;
  }
  TableRecord& table = table_node.table;
  for (int k = 1; k <= table.node_count; ++k) {
    if (!SeatTaken(k)) continue;
    const int state = static_cast<size_t>(k) <= table.states.size() ? table.State(k) : -1;
    od_printf("`Magenta`Node %2d: `bright magenta`%s `Magenta`%s\r\n", k, NodeHandle(k).c_str(), StateName(state));
    AdvanceLine();
  }
  ReadShoe();
}
