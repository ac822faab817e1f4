// The dealer's hand, which lives in the shared shoe: its stages (the hole
// card, the up card, played to 17), dealt and played by the last seat or,
// when the last seat left before its turn came, by the highest seat that
// remains; its pictures on the play screen and its line on the results.
#pragma once

// The dealer's cards in the node's copy of the shoe, held to what the hand
// can hold.
int DealerCount();
// Brings the dealer's hand up to a stage (kDealerHoleCard, kDealerUpCard or
// kDealerPlayed) under the table lock; false when it was there already.
bool AdvanceDealer(int stage);
// With the turn, where the dealer's hand must have reached a stage: does
// the part of a last seat that left, or passes the turn on and waits for it
// to come back. True when this node did the dealer's part (and passed the
// turn on).
bool CatchUpDealer(int stage);
// The hole card's back and the up card at the right of the play screen.
void DrawDealerCards();
// After the caller's hands: the dealer's hand is played and the turn goes
// to the first seat for the results.
void PlayDealer();
// The dealer's line on the results screen, with the cards' pictures for an
// ANSI caller.
void ShowDealerResult();
