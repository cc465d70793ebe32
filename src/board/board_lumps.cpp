// Falling shapes taking the lumps that lie in their cells.
#include "board/board.h"
#include "engine/context.h"

void Board::CollectLumps(ElementContainer& container) {
  const CellTransform origin = container.Coords();
  for (Element* e : container.Elements()) {
    const CellTransform t = origin + CellTransform(e->Xdelta, e->Ydelta);
    Cell* cell = GetCell(t);
    if (!cell || !cell->GetElement() || cell->GetElement()->ElementType != Element::TypeEnum::lump) continue;
    if (e->ElementType != Element::TypeEnum::shape || e->HaveLump()) continue;
    e->SaveLump();
    // Asked while the lump still lies in the cell, so the element takes the look of a hex with a lump.
    if (m_pictures)
      if (auto info = m_pictures->FindAppropriateSpriteForElement(*this, t))
        if (auto* sr = e->gameObject()->GetComponent<engine::SpriteRenderer>()) sr->sprite = info->Sprite;
    DestroyElement(t);
  }
}
