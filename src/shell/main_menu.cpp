// The main menu, the information menu, the information and rules screens,
// the card-symbol switch and the goodbye screen. The menu itself does
// little: each choice hands over to the part of the game that does the work.
#include "shell/main_menu.h"

#include "doorkit/opendoor.h"
#include "game/failure.h"
#include "game/identity.h"
#include "game/screens.h"
#include "game/settings.h"
#include "mail/mail.h"
#include "table/render.h"
#include "table/table.h"
#include "tournament/listings.h"
#include "tournament/players.h"

namespace {

// The program's credit lines on the information screen.
const char* const kCredits[] = {
    "`cyan`A blackjack table for every node of your BBS, played together:",
    "`cyan`bet, hit, double, split and stand, and chat while you wait.",
    "`cyan`Around the table runs a tournament with daily money, scores,",
    "`cyan`bulletins and player mail, and BBSs can play as one league",
    "`cyan`through FidoNet netmail.",
    "",
    "`cyan`Written in C++ for Linux BBSs by the Tablewin developers.",
};

// Callers with graphics get a box over columns 5 to 75 and rows 1 to 13, with text placed by
// cursor from column 7; the rest get the same text as plain lines. The function does not wait for
// a key, so InformationMenu calls PressAnyKey after it.
void InformationScreen() {
  od_clr_scr();
  od_printf("`bright blue`");
  if (od_caller_has_graphics()) {
    od_draw_box(5, 1, 75, 13);
    od_set_cursor(2, 7);
    od_printf("`bright white`%s\n\r", od_control.od_prog_name.c_str());
    od_set_cursor(4, 7);
    od_printf("`cyan`%s.\n\r", od_control.od_prog_copyright.c_str());
    // The seven credit lines take rows 5 to 11. The box's bottom edge is on row 13, so one more
    // line still fits and a second would overwrite the edge.
    int row = 5;
    for (const char* line : kCredits) {
      od_set_cursor(row++, 7);
      od_disp_str(line);
    }
    // Moves below the box, so that the key prompt that follows does not land inside it.
    od_set_cursor(15, 1);
  } else {
    od_printf("`bright white`%s\n\r", od_control.od_prog_name.c_str());
    od_printf("`cyan`%s.\n\r", od_control.od_prog_copyright.c_str());
    // The credit entries carry no line end of their own; the box branch needs none because it sets
    // the cursor for each row.
    for (const char* line : kCredits) od_disp_str(std::string(line) + "\n\r");
    od_printf("\n\r\n\r");
  }
}

// Shows the values this node holds in game_settings and current_day, and changes none of them.
void RulesScreen() {
  NewScreen();
  ShowScreen("ZEP_7");
  if (od_caller_has_ansi())
    od_printf("\n\r\n\r");
  else
    od_printf("`Bright cyan`The following are in effect for this Tournament:\n\r\n\r");
  const GameSettings& s = game_settings;
  od_printf("`Cyan`\r\n          Tournament Length : `Bright Cyan`%d days", s.tournament_length);
  od_printf("`Cyan`\r\n          Current Day       : `Bright Cyan`%d", current_day);
  od_printf("`Cyan`\r\n          Minimum bet       : $`Bright Cyan`%u", s.min_bet);
  od_printf("`Cyan`\r\n          Maximum bet       : $`Bright Cyan`%u", s.max_bet);
  // Money settings are printed unsigned, as the game always has.
  od_printf("`Cyan`\r\n          Starting Money    : $`Bright Cyan`%u", static_cast<unsigned>(s.start_money));
  od_printf("`Cyan`\r\n          Daily Money Added : $`Bright Cyan`%u", static_cast<unsigned>(s.daily_money));
  od_printf("`Cyan`\r\n          Card decks in shoe: `Bright white`%u\r\n\n\r", s.total_decks);
  PressAnyKey();
}

// Comes back to its own menu after each choice and returns to MainMenu on Q or Enter.
void InformationMenu() {
  for (;;) {
    NewScreen();
    ShowScreen("ZEP_9");
    if (od_caller_has_ansi()) od_printf("\n\r");
    od_printf("     `bright cyan`I`bright blue`)nformation on %s\r\n", od_control.od_prog_name.c_str());
    od_printf("     `bright cyan`L`bright blue`)ist Instructions\r\n");
    od_printf("     `bright cyan`R`bright blue`)ules of the Tournament\r\n");
    od_printf("     `bright cyan`T`bright blue`)oggle Card Symbols\r\n");
    od_printf("\n\r     `bright red`Q`bright blue`)uit\r\n");
    od_printf("\r\n     `Bright Yellow`Which [`bright white`Q`bright yellow`]: ``");
    // A new choice needs its letter both here and as a case: a letter added only here would fall
    // to the default and leave the menu.
    switch (od_get_answer("ILRTQ\r")) {
      case 'I':
        NewScreen();
        InformationScreen();
        PressAnyKey();
        break;
      case 'L':
        NewScreen();
        od_printf("`Bright Cyan`");
        ShowScreen("ZEP_BJ");
        PressAnyKey();
        break;
      case 'R':
        RulesScreen();
        break;
      case 'T':
        // Takes effect at once, since ShowChatLines looks at this flag each time it prints; while
        // it is off, the symbols in received items are turned into letters.
        card_symbols = !card_symbols;
        od_printf("`Bright White`\r\nCard symbols now: `Cyan`%s\r\n", card_symbols ? "ON" : "OFF");
        // Holds the new state on screen until a key is pressed, before the loop draws the menu
        // again.
        PressAnyKey();
        break;
      default:  // Q or Enter
        return;
    }
  }
}

void Goodbye() {
  NewScreen();
  ShowScreen("ZEP_8");
  if (od_caller_has_ansi_or_rip()) {
    od_set_cursor(10, 1);
    PressAnyKey();
  } else {
    od_printf("\n\r\n\r");
    // Three seconds to read the screen, with no key asked for; the visit then ends, as
    // RunCallerVisit calls od_exit once MainMenu returns.
    od_sleep(3000);
  }
}

void PlayersInGame() {
  NewScreen();
  ShowScreen("ZEP_5");
  if (od_caller_has_ansi()) od_printf("\n\r");
  // Must come before the shoe counter: ListPlayers re-reads the table, clears dead seats and, when
  // somebody is seated, re-reads the shoe. With nobody seated it returns earlier, and the counter
  // shows the copy this node already had.
  ListPlayers();
  PrintShoeCounter();
  PressAnyKey();
}

// A node numbered 0 or above Total_Nodes has no seat in the table file. The
// caller is told only that; what the sysop can do about it is the log's.
void RefuseSeatlessNode() {
  const int node = od_control.od_node;
  const int seats = game_settings.total_nodes;
  NewScreen();  // the menu's art fills the rows below its prompt
  // The first text is for the log, the second for the caller. With node 7 and Total_Nodes 5, the
  // log names both numbers and the range 1 to 5, while the caller sees only node 7.
  ReportFailure("Node " + std::to_string(node) + " has no seat at the table (Total_Nodes " + std::to_string(seats) +
                    " in ZEP_BJ.CFG gives seats to nodes 1 to " + std::to_string(seats) + ")",
                "`bright red`This node (node %d) has no seat at the table.\r\n", node);
  PressAnyKey();
}

// Only draws; the key is read by MainMenu, whose list of accepted keys must be kept in step with
// the letters shown here.
void ShowMenu() {
  NewScreen();
  ShowScreen("ZEP_1");
  // With ANSI the text is written over the art from the top left corner; without it, the text
  // simply follows what ShowScreen printed.
  if (od_caller_has_ansi()) od_set_cursor(1, 1);
  od_printf("`CYAN`%s\r\n", od_control.od_prog_copyright.c_str());
  od_printf("`Cyan`%s\r\n\n\r", od_control.od_prog_name.c_str());
  od_printf("     `bright cyan`C`bright blue`)ompeting BBSs\r\n");
  od_printf("     `bright cyan`I`bright blue`)nformation and Instructions\r\n");
  od_printf("     `bright cyan`J`bright blue`)oin the Game\r\n");
  od_printf("     `bright cyan`L`bright blue`)ist Tournament Players\r\n");
  od_printf("     `bright cyan`P`bright blue`)layers in On-Line Game\r\n");
  od_printf("     `bright cyan`S`bright blue`)end a message\r\n");
  od_printf("     `bright cyan`V`bright blue`)iew Scores\r\n");
  od_printf("\n\r     `bright red`Q`bright blue`)uit to `bright cyan`%s\r\n", od_control.system_name.c_str());
  od_printf("\r\n     `Bright Yellow`Which: ``");
}

}  // namespace

// Expects the table to be prepared already: RunCallerVisit calls PrepareTable just before it.
void MainMenu() {
  NewScreen();
  od_printf("`CYAN`%s\r\n", od_control.od_prog_copyright.c_str());
  od_printf("`Cyan`%s\r\n", od_control.od_prog_name.c_str());
  // The caller enters the menu unseated; a node with no place in the table has no seat to give up,
  // so the test comes first.
  if (NodeAtTable()) LeaveSeat();
  for (;;) {
    // Inside the loop, so messages are looked for again after each choice, and before ShowMenu, so
    // the menu is drawn after them.
    ReadPlayerMessages();
    ShowMenu();
    // Enter is not in this list, unlike in InformationMenu, so a stray Enter cannot end the visit.
    switch (od_get_answer("CIJLPRSTVQ|!")) {
      case 'I':
        InformationMenu();
        break;
      case 'J':
        if (!NodeAtTable()) {
          RefuseSeatlessNode();
          // Leaves only the switch: the loop goes on and the menu is drawn again.
          break;
        }
        NewScreen();
        PlayTable();
        WriteCurrentPlayer();
        break;
      case 'P':
        PlayersInGame();
        break;
      case 'Q':
        Goodbye();
        // The loop's one return; a break here would draw the menu again after the goodbye screen.
        return;
      case 'C':
        ShowCompetingBbss();
        PressAnyKey();
        break;
      case 'L':
        ShowPlayerListing(kAllPlayers);
        PressAnyKey();
        break;
      case 'S':
        ComposeMessage(kComposeNew);
        break;
      case 'V':
        ViewScoresMenu();
        break;
      default:  // R, T, | and ! redraw the menu
        break;
    }
  }
}
