// The names of the files player mail lives in: a player's mailbox, the copy
// taken for reading, and the league's outbound message file of a BBS.
#pragma once

#include <string>

// "<account>.MSG" in the game folder.
std::string MailboxFileName(int account);
// "<account>.TMP": the mailbox renamed away while it is read.
std::string MailboxCopyFileName(int account);
// "OUT\ZEP_BJ_M.<bbs>": messages for players of another league BBS.
std::string OutboundMessageFileName(int bbs_number);
