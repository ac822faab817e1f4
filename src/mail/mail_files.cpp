// File names of player mail.
#include "mail/mail_files.h"

#include "game/identity.h"

// The folder is joined on without a separator, so game_folder must be empty or already end in one.
std::string MailboxFileName(int account) { return game_folder + std::to_string(account) + ".MSG"; }

std::string MailboxCopyFileName(int account) { return game_folder + std::to_string(account) + ".TMP"; }

std::string OutboundMessageFileName(int bbs_number) {
  return game_folder + "OUT\\" + kBaseName + "_M." + std::to_string(bbs_number);
}
