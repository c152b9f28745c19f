#pragma once
// The reward rules around the red envelope that lower layers reach through hooks: the new user's
// start gift, paid by the server, and the home gates that stop offering envelopes once today's
// rewarded videos are used up or the player fails a risk check.

// The new user's gift at a level (re)start: asked of the server only while ads are shown for the
// channel; a valid answer clears isNewUser, credits the record and the balance the server holds,
// and queues the new-user envelope (kind 1). A refused or failed request changes nothing, so the
// next start asks again; the server pays it once per user.
void RequestNewUserReward();

// Neither on the block list nor flagged by the risk checks, and today's videos not used up.
bool CanOfferRedBag();

// Today's rewarded videos reached the server configuration's daily limit.
bool RewardedVideosUsedUp();
