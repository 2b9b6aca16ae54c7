"""영수증 CSV 파일을 읽어 월별 지출 합계를 계산하는 작은 도구."""

from __future__ import annotations

import csv
import sys
from collections import defaultdict
from dataclasses import dataclass
from datetime import date
from decimal import Decimal, InvalidOperation
from pathlib import Path


@dataclass(frozen=True)
class Receipt:
    day: date
    shop: str
    amount: Decimal
    category: str = "기타"


class ReceiptError(ValueError):
    """한 줄을 읽을 수 없을 때 줄 번호와 함께 알려 준다."""

    def __init__(self, line: int, reason: str) -> None:
        super().__init__(f"{line}번째 줄: {reason}")
        self.line = line


def parse_amount(text: str) -> Decimal:
    # 금액에는 "12,500원"처럼 쉼표와 단위가 붙어 오는 경우가 많다.
    cleaned = text.replace(",", "").removesuffix("원").strip()
    try:
        return Decimal(cleaned)
    except InvalidOperation as error:
        raise ValueError(f"금액을 읽을 수 없습니다: {text!r}") from error


def read_receipts(path: Path) -> list[Receipt]:
    receipts: list[Receipt] = []
    with path.open(encoding="utf-8-sig", newline="") as handle:
        for number, row in enumerate(csv.DictReader(handle), start=2):
            try:
                receipts.append(
                    Receipt(
                        day=date.fromisoformat(row["날짜"]),
                        shop=row["가게"].strip(),
                        amount=parse_amount(row["금액"]),
                        category=row.get("분류") or "기타",
                    )
                )
            except (KeyError, ValueError) as error:
                raise ReceiptError(number, str(error)) from error
    return receipts


def monthly_totals(receipts: list[Receipt]) -> dict[tuple[int, int], Decimal]:
    totals: dict[tuple[int, int], Decimal] = defaultdict(Decimal)
    for receipt in receipts:
        totals[(receipt.day.year, receipt.day.month)] += receipt.amount
    return dict(sorted(totals.items()))


def main(argv: list[str]) -> int:
    if len(argv) != 2:
        print("사용법: receipts.py <파일.csv>", file=sys.stderr)
        return 2
    try:
        receipts = read_receipts(Path(argv[1]))
    except (OSError, ReceiptError) as error:
        print(f"오류: {error}", file=sys.stderr)
        return 1
    for (year, month), total in monthly_totals(receipts).items():
        print(f"{year}-{month:02d}\t{total:>12,}원")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
