// The sysop's jobs that act on the whole league: RESET (the coordinator
// resets every member, a member only its own game) and SENDALL (one netmail
// to the sysops of all other members); and the words for the netmail
// module's result codes, which every sending step shows.
#pragma once

// RESET. The coordinator (BBS 1) writes the forced reset notice into OUT\,
// runs the inbound exchange and sends the notice at once to its
// destinations, then resets its own game; a member resets only its own game
// when the sysop agrees; outside a league the game is reset without asking.
// 0 when done or declined; -1 when the notice could not be written (nothing
// is reset then) or the outbound run that sends it failed (the game is
// reset all the same).
int ResetLeague();

// SENDALL. The sysop writes one netmail, optionally a file attach, that
// goes to every league member but this BBS. 0 when sent, or when the sysop
// gave up; -1 when it could not be sent (no other member, a file to attach
// that does not exist, an editor that cannot run, a netmail failure).
int SendToAllMembers();

// Shows the words of a netmail result code; failures are logged too.
void ShowNetmailResult(int result);
