// Table chat: CHATLINE.<node> inboxes that other nodes append items to, the
// keys a waiting caller presses (chat line, the "/" command menu), and the
// list of players at the table.
#pragma once

#include <string>

void AppendChatLine(const std::string& text, int node);
// The other nodes' inboxes AppendChatLine keeps open, closed once this node
// leaves the table.
void CloseInboxes();
void BroadcastChat(const std::string& text);
void ShowChatLines();
// Whether the table waits on this node, looked at on the node's fresh copy
// of the record.
using TableWaitTest = bool (*)();
// Shows the inbox, or takes the key the caller pressed while the node waits:
// a chat line, or the "/" command menu. That input gives up once the table
// has waited on this node (waits_on_me; nullptr: from the start) for the
// table's time-out.
// A caller alone at the table has nobody to chat with: his keys other than
// "/" are dropped. So are all his keys while his results leave no row for
// what he would type.
void HandleWaitingKey(TableWaitTest waits_on_me = nullptr);
// Right before the bet prompt and the Hit prompt: the inbox is shown, and
// the keys already waiting are dropped. They were typed before the prompt
// was there to see (an Enter meant for the key prompt before it), so they
// are neither chat nor the prompt's answer.
void ShowChatLinesBeforePrompt();
void ListPlayers();
