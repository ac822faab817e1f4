// The game's file names: the names other programs and other BBSs look for,
// letter for letter, in the game folder as it is set at the time.
#include <gtest/gtest.h>

#include <string>

#include "game/game_files.h"
#include "game/identity.h"

namespace {

// Every expected name starts with ".\", so this passes only while game_folder holds that value;
// nothing here sets it.
TEST(GameFiles, NamesAsTheOtherProgramsAndBbssSpellThem) {
  // The left-hand strings are built as the table is initialised, so a later change of game_folder
  // would not alter them.
  const std::pair<std::string, const char*> cases[] = {
      {MailboxFileName(12), ".\\12.MSG"},
      {MailboxCopyFileName(0), ".\\0.TMP"},
      {PlayerFileName(), ".\\PLAYER.DAT"},
      {DayFileName(), ".\\CURRENT.DAY"},
      {DailyMarkerFileName(), ".\\ZEP_BJ_D.DAT"},
      {AccountLockFileName(), ".\\ZEP_BJ.LCK"},
      {JoinSerialFileName(), ".\\ZEP_BJ.IDS"},
      {MadeAtFileName(), ".\\ZEP_BJ.MAD"},
      {TournamentStartFileName(), ".\\ZEP_BJ.BEG"},
      {BulletinFileName(true, true, false), ".\\LST15BBS.ASC"},
      {BulletinFileName(false, false, true), ".\\TOP15PLY.ANS"},
      {RoutingBulletinFileName(true), ".\\BBSTIMES.ANS"},
      {InboundPlayersFileName(), ".\\IN\\ZEP_BJ_P.DAT"},
      {OutboundRoutingFileName(), ".\\OUT\\ZEP_BJ_R.DAT"},
      {ResetNoticeFileName(), ".\\OUT\\ZEP_BJ_N.DAT"},
      {InboundMessageFileName(7), ".\\IN\\ZEP_BJ_M.7"},
      {OutboundMessageFileName(12), ".\\OUT\\ZEP_BJ_M.12"},
      {OutboundLeagueFileName(), ".\\OUT\\INTERBBS.CFG"},
      {TempArchiveFileName(), ".\\OUTBOUND\\TEMPFILE.ZIP"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(name, expected);
}

TEST(GameFiles, NamesFollowTheGameFolderAndDropItAgain) {
  const std::string saved = game_folder;
  // The folder ends in its own slash because the expected path is folder and file name joined with
  // nothing added between.
  game_folder = "/bbs/doors/bj/";
  EXPECT_EQ(TableFileName(), "/bbs/doors/bj/ZEP_BJ.DAT");
  // Only the folder prefix goes: the IN subfolder and its backslash stay, even under a folder
  // written with forward slashes.
  EXPECT_EQ(InGameFolder(InboundRoutingFileName()), "IN\\ZEP_BJ_R.DAT");
  EXPECT_EQ(InGameFolder(ChatFileName(3)), "CHATLINE.3");
  // A path outside the game folder comes back whole, not cut to its file name.
  EXPECT_EQ(InGameFolder("/elsewhere/ZEP_BJ.DAT"), "/elsewhere/ZEP_BJ.DAT");
  // game_folder outlives this test, and the names test above needs the old value. The EXPECT
  // checks do not return on failure, so this line is still reached.
  game_folder = saved;
}

}  // namespace
