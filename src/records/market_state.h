#pragma once
// Trading state of a listing at quote time. This system's producers set only
// open and closed; pre and post exist for readers of extended hours.
enum class MarketState { pre, open, post, closed };
