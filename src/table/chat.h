// Table chat: CHATLINE.<node> inboxes that other nodes append items to, the
// keys a waiting caller presses (chat line, the "/" command menu), and the
// list of players at the table.
#pragma once

#include <string>

void AppendChatLine(const std::string& text, int node);
void BroadcastChat(const std::string& text);
void ShowChatLines();
// Whether the table waits on this node, looked at on the node's fresh copy
// of the record.
using TableWaitTest = bool (*)();
// Shows the inbox, or takes the key the caller pressed while the node waits:
// a chat line, or the "/" command menu. That input gives up once the table
// has waited on this node (waits_on_me; nullptr: from the start) for the
// table's time-out.
void HandleWaitingKey(TableWaitTest waits_on_me = nullptr);
void ListPlayers();
