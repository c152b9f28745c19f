#pragma once
// Kind of customer a figure template stands for. TheRich orders from richPro and keeps its
// temper even while the tutorial runs; GaiLiuzi has the short patience.

enum class CustomerType { Normal = 0, GaiLiuzi = 1, TakeOut = 2, TheRich = 3 };
