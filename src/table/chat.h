// Table chat: CHATLINE.<node> inboxes that other nodes append items to, the
// keys a waiting caller presses (chat line, the "/" command menu), and the
// list of players at the table.
#pragma once

#include <string>

void AppendChatLine(const std::string& text, int node);
void BroadcastChat(const std::string& text);
void ShowChatLines();
void HandleWaitingKey();
void ListPlayers();
