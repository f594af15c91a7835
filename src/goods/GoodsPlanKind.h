#pragma once
// The two twins of the per-goods plans: sales plans (GOODS_OUT_PLAN_*) and purchase plans
// (GOODS_IN_PLAN_*). The plan books and the plan statements name the kind with this one type.
enum class TGoodsPlanKind { Out, In };
